import math

W, H = 800, 600
RADIANS = 3.14159 / 180


def line(pixels, x0, y0, x1, y1):
    # Bresenham's steps from the start, stopping before the end point.
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx = 1 if x0 < x1 else -1
    sy = 1 if y0 < y1 else -1
    err = dx + dy
    while x0 != x1 or y0 != y1:
        if 0 <= x0 < W and 0 <= y0 < H:
            pixels[y0 * W + x0] = 0
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def main():
    pixels = bytearray(b"\xff") * (W * H)
    x, y, heading = 400.0, 300.0, 90.0
    for i in range(1, 10001):
        d = i % 280 + 1
        a = heading * RADIANS
        nx, ny = x + d * math.cos(a), y - d * math.sin(a)
        line(pixels, round(x), round(y), round(nx), round(ny))
        x, y = nx, ny
        heading -= 91
        if heading < 0:
            heading = abs(math.fmod(round(heading), 360) + 360)
    print("&h000000" if pixels[300 * W + 400] == 0 else "&hFFFFFF")


main()

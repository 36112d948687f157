W, H = 800, 600


def fill(pixels, sx, sy, colour):
    # Scan lines: fill a run, then look for runs of the old colour above and below it.
    old = pixels[sy * W + sx]
    if old == colour:
        return
    stack = [(sx, sy)]
    while stack:
        x, y = stack.pop()
        row = y * W
        if pixels[row + x] != old:
            continue
        left = right = x
        while left > 0 and pixels[row + left - 1] == old:
            left -= 1
        while right < W - 1 and pixels[row + right + 1] == old:
            right += 1
        for i in range(left, right + 1):
            pixels[row + i] = colour
        for ny in (y - 1, y + 1):
            if 0 <= ny < H:
                nrow = ny * W
                for i in range(left, right + 1):
                    if pixels[nrow + i] == old and (i == right or pixels[nrow + i + 1] != old):
                        stack.append((i, ny))


def main():
    pixels = [0xFFFFFF] * (W * H)
    for i in range(10):
        left = 40 + i * 75
        for x in range(left, left + 30):
            pixels[100 * W + x] = 0
            pixels[499 * W + x] = 0
        for y in range(100, 500):
            pixels[y * W + left] = 0
            pixels[y * W + left + 29] = 0
    fill(pixels, 5, 5, 0x0000FF)
    c = pixels[599 * W + 799]
    print("&h%02X%02X%02X" % (c & 0xFF, (c >> 8) & 0xFF, c >> 16))


main()

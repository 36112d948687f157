local W, H = 800, 600
local RADIANS = 3.14159 / 180

-- Halves to even, as the turtle rounds.
local function round(v)
  local f = math.floor(v)
  local r = v - f
  if r > 0.5 or (r == 0.5 and f % 2 == 1) then return f + 1 end
  return f
end

local function line(pixels, x0, y0, x1, y1)
  local dx, dy = math.abs(x1 - x0), -math.abs(y1 - y0)
  local sx = x0 < x1 and 1 or -1
  local sy = y0 < y1 and 1 or -1
  local err = dx + dy
  while x0 ~= x1 or y0 ~= y1 do
    if x0 >= 0 and x0 < W and y0 >= 0 and y0 < H then pixels[y0 * W + x0] = 0 end
    local e2 = 2 * err
    if e2 >= dy then err = err + dy; x0 = x0 + sx end
    if e2 <= dx then err = err + dx; y0 = y0 + sy end
  end
end

local pixels = {}
local x, y, heading = 400.0, 300.0, 90.0
for i = 1, 10000 do
  local d = i % 280 + 1
  local a = heading * RADIANS
  local nx, ny = x + d * math.cos(a), y - d * math.sin(a)
  line(pixels, round(x), round(y), round(nx), round(ny))
  x, y = nx, ny
  heading = heading - 91
  if heading < 0 then heading = math.abs(math.fmod(round(heading), 360) + 360) end
end
print(pixels[300 * W + 400] == 0 and "&h000000" or "&hFFFFFF")

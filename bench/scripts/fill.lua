local W, H = 800, 600

local function fill(pixels, sx, sy, colour)
  local old = pixels[sy * W + sx]
  if old == colour then return end
  local stack = {{sx, sy}}
  while #stack > 0 do
    local p = table.remove(stack)
    local x, y = p[1], p[2]
    local row = y * W
    if pixels[row + x] == old then
      local left, right = x, x
      while left > 0 and pixels[row + left - 1] == old do left = left - 1 end
      while right < W - 1 and pixels[row + right + 1] == old do right = right + 1 end
      for i = left, right do pixels[row + i] = colour end
      for _, ny in ipairs({y - 1, y + 1}) do
        if ny >= 0 and ny < H then
          local nrow = ny * W
          for i = left, right do
            if pixels[nrow + i] == old and (i == right or pixels[nrow + i + 1] ~= old) then
              stack[#stack + 1] = {i, ny}
            end
          end
        end
      end
    end
  end
end

local pixels = {}
for i = 0, W * H - 1 do pixels[i] = 0xFFFFFF end
for i = 0, 9 do
  local left = 40 + i * 75
  for x = left, left + 29 do
    pixels[100 * W + x] = 0
    pixels[499 * W + x] = 0
  end
  for y = 100, 499 do
    pixels[y * W + left] = 0
    pixels[y * W + left + 29] = 0
  end
end
fill(pixels, 5, 5, 0x0000FF)
local c = pixels[599 * W + 799]
print(string.format("&h%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, c >> 16))

local n = tonumber(os.getenv("BENCH_N"))
local text = string.rep("abcdefghx", n)
local found = 0
local position = 1
while true do
  position = string.find(text, "x", position, true)
  if position == nil then break end
  found = found + 1
  position = position + 1
end
print(found)

local total = 0
local function add(number, times)
  total = total + number * times
end
for i = 1, 100000 do
  add(i, 2)
end
print(total)

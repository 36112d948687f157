local a = {}
for i = 1, 100000 do
  a[i] = i
end
local total = 0
for i = 1, 100000 do
  total = total + a[i]
end
print(total)

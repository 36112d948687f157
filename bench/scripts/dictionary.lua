local d = {}
for i = 1, 100000 do
  d["k" .. i] = i
end
local total = 0
for i = 1, 100000 do
  total = total + d["k" .. i]
end
print(total)

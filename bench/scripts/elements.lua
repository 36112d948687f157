-- 9,999 objects made in a registry by name, each named and its name read back, then removed.
local registry = {}
for i = 1, 9999 do
  registry["ボタン" .. i] = { number = i, caption = "ボタン" }
  registry["ボタン" .. i].caption = tostring(i)
end
local total = 0
for i = 1, 9999 do
  total = total + tonumber(registry["ボタン" .. i].caption)
end
for i = 1, 9999 do
  registry["ボタン" .. i] = nil
end
print(total)

-- Lua strings are immutable: a text is built piece by piece in a table and joined once.
local parts = {}
for i = 1, 400000 do
  parts[i] = "abc"
end
local s = table.concat(parts)
print("完成")

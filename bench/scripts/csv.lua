local parts = {}
for i = 1, 10000 do
  parts[#parts + 1] = i .. ",名前," .. (i % 7) .. "\r\n"
end
local csv = table.concat(parts)
local total = 0
for line in csv:gmatch("([^\r\n]+)\r\n") do
  local third = line:match("^[^,]*,[^,]*,([^,]*)")
  total = total + tonumber(third)
end
print(total)

local f = io.open(os.getenv("BENCH_FILE"), "r")
local text = f:read("a")
f:close()
local counts = {}
local words = 0
for word in string.gmatch(text, "%S+") do
  words = words + 1
  counts[word] = (counts[word] or 0) + 1
end
print(words .. " " .. (counts["the"] or 0))

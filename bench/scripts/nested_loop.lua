local n = tonumber(os.getenv("BENCH_N"))
local total = 0
for i = 1, n do
  for j = 1, 1 do
    total = total + i
  end
end
print(total)

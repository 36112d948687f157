local n = tonumber(os.getenv("BENCH_N"))
local total = 0
for i = 1, n do
  if i > 0 then
    total = total + i
  end
end
print(total)

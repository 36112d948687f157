local n = tonumber(os.getenv("BENCH_N"))
local seed = 1
local numbers = {}
for i = 1, n do
  seed = seed * 75 % 65537
  numbers[i] = seed
end
table.sort(numbers)
print(numbers[1] .. " " .. numbers[n // 2] .. " " .. numbers[n])

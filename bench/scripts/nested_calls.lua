local function depth(n)
  if n < 1 then return 0 end
  return depth(n - 1) + 1
end
print(depth(tonumber(os.getenv("BENCH_N"))))

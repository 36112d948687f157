local n = tonumber(os.getenv("BENCH_N"))
local store = {total = 0}
local function put(value, s, name)
  s[name] = value
end
for i = 1, n do
  put(store.total + i, store, "total")
end
print(store.total)

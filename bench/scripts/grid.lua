local n = tonumber(os.getenv("BENCH_N"))
local parts = {}
for i = 1, n do
  parts[#parts + 1] = i .. ",b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t\r\n"
end
local text = table.concat(parts)
-- The table as rows of cells under a heading row and column.
local rows = {}
for line in text:gmatch("(.-)\r\n") do
  local row = {""}
  for cell in line:gmatch("[^,]+") do row[#row + 1] = cell end
  rows[#rows + 1] = row
end
print("21," .. (#rows + 1))
print(rows[n][2])
local out = {}
for k, row in ipairs(rows) do out[k] = table.concat(row, ",", 2) end
print(#table.concat(out, "\r\n"))

import os


def main():
    n = int(os.environ["BENCH_N"])
    parts = []
    for i in range(1, n + 1):
        parts.append(str(i) + ",b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t\r\n")
    text = "".join(parts)
    # The table as rows of cells under a heading row and column.
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows = [[""] * 21] + [[""] + line.split(",") for line in lines]
    print(f"{len(rows[0])},{len(rows)}")
    print(rows[n][1])
    print(len("\r\n".join(",".join(r[1:]) for r in rows[1:])))


main()

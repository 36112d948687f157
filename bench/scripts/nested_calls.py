import os
import sys


def depth(n):
    if n < 1:
        return 0
    return depth(n - 1) + 1


def main():
    n = int(os.environ["BENCH_N"])
    sys.setrecursionlimit(n + 1000)
    print(depth(n))


main()

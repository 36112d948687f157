import os


def main():
    n = int(os.environ["BENCH_N"])
    total = 0
    for i in range(1, n + 1):
        for j in range(1, 2):
            total += i
    print(total)


main()

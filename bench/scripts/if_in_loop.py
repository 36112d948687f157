import os


def main():
    n = int(os.environ["BENCH_N"])
    total = 0
    for i in range(1, n + 1):
        if i > 0:
            total += i
    print(total)


main()

import os


def main():
    n = int(os.environ["BENCH_N"])
    seed = 1
    numbers = []
    for _ in range(n):
        seed = seed * 75 % 65537
        numbers.append(seed)
    numbers.sort()
    print(f"{numbers[0]} {numbers[n // 2 - 1]} {numbers[n - 1]}")


main()

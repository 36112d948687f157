import os


def main():
    n = int(os.environ["BENCH_N"])
    text = "abcdefghx" * n
    found = 0
    position = 0
    while True:
        position = text.find("x", position)
        if position < 0:
            break
        found += 1
        position += 1
    print(found)


main()

import os


def put(value, store, name):
    store[name] = value


def main():
    n = int(os.environ["BENCH_N"])
    store = {"total": 0}
    for i in range(1, n + 1):
        put(store["total"] + i, store, "total")
    print(store["total"])


main()

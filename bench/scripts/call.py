total = 0


def add(number, times):
    global total
    total = total + number * times


def main():
    for i in range(1, 100001):
        add(i, 2)
    print(total)


main()

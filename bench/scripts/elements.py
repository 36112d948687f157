# 9,999 objects made in a registry by name, each named and its name read back, then removed.


class Button:
    def __init__(self, number):
        self.number = number
        self.caption = "ボタン"


def main():
    registry = {}
    for i in range(1, 10000):
        registry["ボタン" + str(i)] = Button(i)
        registry["ボタン" + str(i)].caption = str(i)
    total = 0
    for i in range(1, 10000):
        total += int(registry["ボタン" + str(i)].caption)
    for i in range(1, 10000):
        del registry["ボタン" + str(i)]
    print(total)


main()

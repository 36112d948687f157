def main():
    s = ""
    for _ in range(400000):
        s += "abc"
    print("完成")


main()

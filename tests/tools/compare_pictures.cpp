// Compares two pictures by their pixels, whatever their files' bytes: the same size and
// the same colour at every pixel, nothing else allowed. Exit status 0 when they match.
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ACTUAL EXPECTED\n", argv[0]);
    return 2;
  }
  const QImage actual(QString::fromLocal8Bit(argv[1]));
  const QImage expected(QString::fromLocal8Bit(argv[2]));
  if (actual.isNull() || expected.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", actual.isNull() ? argv[1] : argv[2]);
    return 2;
  }
  if (actual.size() != expected.size()) {
    std::printf("the sizes differ: %dx%d, expected %dx%d\n", actual.width(), actual.height(),
                expected.width(), expected.height());
    return 1;
  }
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        std::printf("pixel %d,%d differs: #%08x, expected #%08x\n", x, y, a.pixel(x, y),
                    b.pixel(x, y));
        return 1;
      }
  return 0;
}

// The printers and their properties, on Qt's printer.
#include "objects/printer.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <functional>

#include "core/errors.h"
#include "core/evaluate.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orv {

const QStringList& Printers::installed() const {
  // The names are read from the system once and then cached; a printer installed later does not
  // appear in this list.
  if (!installed_) installed_ = QPrinterInfo::availablePrinterNames();
  return *installed_;
}

Printers::~Printers() {
  end();
}

TextList Printers::names() const {
  // In PDF-only mode there is exactly one printer, so only index 0 can be selected.
  if (pdfOnly()) return {Text(kPdfPrinterName)};
  TextList out;
  for (const QString& n : installed()) out.push_back(scriptText(n));
  return out;
}

bool Printers::select(int index) {
  // The index is checked against names(), so it is the same 0-based position that "一覧" lists.
  if (index < 0 || index >= static_cast<int>(names().size())) return false;
  if (index != current_) {
    // Choosing a different printer ends any running job and discards the QPrinter, so orientation,
    // paper size and copies go back to their defaults on the next printer() call. Choosing the
    // same index keeps them.
    end();
    printer_.reset();
    current_ = index;
  }
  return true;
}

bool Printers::selectByName(TextView name) {
  const TextList all = names();
  for (size_t i = 0; i < all.size(); ++i)
    if (asciiUpper(all[i]) == asciiUpper(name)) return select(static_cast<int>(i));
  return false;
}

void Printers::adoptChosen() {
  // Maps the QPrinter's current name back to its position in the installed list; a name not found
  // there leaves current_ unchanged.
  const int chosen = installed().indexOf(printer().printerName());
  if (chosen >= 0) current_ = chosen;
}

QPrinter& Printers::printer() {
  if (!printer_) {
    // Created lazily on first use, at high resolution, on A4 paper by default; outside PDF mode it
    // is bound to the installed printer at current_.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pdfOnly())
      printer_->setOutputFormat(QPrinter::PdfFormat);
    else
      printer_->setPrinterName(installed()[current_]);
    printer_->setFullPage(true);  // margins count from the paper's edge
    printer_->setPageSize(QPageSize(QPageSize::A4));
  }
  return *printer_;
}

namespace {

// The first "orvanta-print-N.pdf" that does not exist yet in the documents folder.
QString nextPdfFile() {
  // The folder is created if missing, then numbers are tried from 1 upward: with -1 and -2 already
  // present, "orvanta-print-3.pdf" is returned.
  const QString folder = QString::fromStdString(toSystemPath(DocumentsFolder()));
  QDir().mkpath(folder);
  for (int n = 1;; ++n) {
    const QString file = QDir(folder).filePath(QStringLiteral("orvanta-print-%1.pdf").arg(n));
    if (!QFileInfo::exists(file)) return file;
  }
}

}  // namespace

bool Printers::begin(Text& why) {
  // Any earlier job is ended first. In PDF mode each begin writes to a new file.
  end();
  QPrinter& p = printer();
  if (pdfOnly()) p.setOutputFileName(nextPdfFile());
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&p)) {
    // When the painter cannot start, it is discarded, so painting functions have no job; `why`
    // holds the script-facing message.
    painter_.reset();
    why = pdfOnly() ? u"「" + scriptText(p.outputFileName()) + u"」に書き込めません。"
                    : u"プリンタ「" + scriptText(p.printerName()) + u"」を使えません。";
    return false;
  }
  if (pdfOnly()) lastFile_ = fromSystemPath(p.outputFileName().toStdString());
  // The zoom is a percentage applied to everything drawn on the page: 150 draws at 1.5 times the
  // size.
  painter_->scale(zoom / 100.0, zoom / 100.0);
  page_ = 1;
  return true;
}

void Printers::newPage() {
  // Outside a job this does nothing, and the page count stays the same.
  if (!painter_) return;
  printer().newPage();
  ++page_;
}

void Printers::end() {
  // Ending with no job does nothing, so the destructor and begin can call it every time.
  if (painter_) painter_->end();
  painter_.reset();
}

// ---- properties ----

namespace {

struct PaperName {
  const char16_t* name;  // as read back
  int number;            // the platform's paper number
  QPageSize::PageSizeId size;
};
// The number is the one a script may give in place of the name; the size is what Qt's page is set
// to.
constexpr PaperName kPapers[] = {
    {u"レター", 1, QPageSize::Letter}, {u"A3", 8, QPageSize::A3},  {u"A4", 9, QPageSize::A4},
    {u"A5", 11, QPageSize::A5},        {u"B4", 12, QPageSize::B4}, {u"B5", 13, QPageSize::B5},
};

Text marginsText(const DialogSettings& s) {
  TextList parts;
  // For example, margins of 10, 20, 10 and 20 read back as "10,20,10,20".
  for (int m : s.margins) parts.push_back(intText(m));
  return join(parts, u",");
}

using Getter = std::function<Text(Printers&, const DialogSettings&)>;
using Setter = std::function<void(Orv&, Printers&, DialogSettings&, const PropRecord&)>;
struct PrinterProperty {
  const char16_t* name;
  Getter get;
  Setter set;
};

void setOrientation(Printers& p, int number) {
  // 2 means landscape, and every other number means portrait.
  p.printer().setPageOrientation(number == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

const std::vector<PrinterProperty>& printerTable() {
  static const std::vector<PrinterProperty> table{
      {u"番号", nullptr,
       [](Orv& engine, Printers& p, DialogSettings&, const PropRecord& r) {
         // Printer numbers count from 0 in names() order; one out of range is reported as a
         // warning and the choice stays the same.
         if (!p.select(static_cast<int>(r.Number))) ReportError(engine, ErrorCode::InvalidPrinterNumber, MsgIcon::Warning);
       }},
      {u"用紙方向",
       [](Printers& p, const DialogSettings&) {
         return Text(p.printer().pageLayout().orientation() == QPageLayout::Landscape ? u"横"
                                                                                      : u"縦");
       },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         const Text v = trim(r.Value);
         // "横" stands for 2 and "縦" for 1; any other text falls back to the record's number.
         setOrientation(p, v == u"横" ? 2 : v == u"縦" ? 1 : static_cast<int>(r.Number));
       }},
      {u"用紙サイズ",
       [](Printers& p, const DialogSettings&) {
         const QPageSize::PageSizeId id = p.printer().pageLayout().pageSize().id();
         for (const PaperName& paper : kPapers)
           if (paper.size == id) return Text(paper.name);
         // A size not in kPapers reads back as Qt's numeric PageSizeId, not as a paper number from
         // kPapers.
         return intText(static_cast<int>(id));
       },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         // Half-width and full-width names are one name.
         const Text wanted = toFullWidth(trim(r.Value));
         // A matching name overrides the number: "Ａ４" and "A4" both give 9, and so A4. A number or
         // name not in kPapers leaves the paper size unchanged.
         int number = static_cast<int>(r.Number);
         for (const PaperName& paper : kPapers)
           if (toFullWidth(paper.name) == wanted) number = paper.number;
         for (const PaperName& paper : kPapers)
           if (paper.number == number) p.printer().setPageSize(QPageSize(paper.size));
       }},
      {u"プリンタ名",
       [](Printers& p, const DialogSettings&) {
         return p.pdfOnly() ? Text(kPdfPrinterName) : scriptText(p.printer().printerName());
       },
       nullptr},
      {u"ポート",
       // The PDF printer's port is the folder its files go to.
       [](Printers& p, const DialogSettings&) { return p.pdfOnly() ? DocumentsFolder() : Text(); },
       nullptr},
      {u"モノクロ",
       [](Printers& p, const DialogSettings&) {
         // Reads "1" for any colour mode other than full colour.
         return Text(p.printer().colorMode() == QPrinter::Color ? u"0" : u"1");
       },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         p.printer().setColorMode(r.Number == 1 ? QPrinter::GrayScale : QPrinter::Color);
       }},
      {u"現在ページ", [](Printers& p, const DialogSettings&) { return intText(p.page()); },
       nullptr},
      {u"両面印刷",
       [](Printers& p, const DialogSettings&) {
         return Text(p.printer().duplex() == QPrinter::DuplexNone ? u"0" : u"1");
       },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         const int n = static_cast<int>(r.Number);
         // 0 or 1 turns duplex off, 2 selects the long side, and anything larger the short side.
         // Reading back gives only 0 or 1, so a 3 that was written reads as "1".
         p.printer().setDuplex(n <= 1   ? QPrinter::DuplexNone
                               : n == 2 ? QPrinter::DuplexLongSide
                                        : QPrinter::DuplexShortSide);
       }},
      {u"部数", [](Printers& p, const DialogSettings&) { return intText(p.printer().copyCount()); },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         // A copy count below 1 is ignored.
         if (r.Number >= 1) p.printer().setCopyCount(static_cast<int>(r.Number));
       }},
      {u"解像度",
       [](Printers& p, const DialogSettings&) { return intText(p.printer().resolution()); },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         if (r.Number > 0) p.printer().setResolution(static_cast<int>(r.Number));
       }},
      {u"倍率", [](Printers& p, const DialogSettings&) { return intText(p.zoom); },
       [](Orv&, Printers& p, DialogSettings&, const PropRecord& r) {
         // The zoom only takes effect when the next job begins, because begin applies it to the
         // painter; zero or negative values are ignored.
         if (r.Number > 0) p.zoom = static_cast<int>(r.Number);
       }},
      {u"余白", [](Printers&, const DialogSettings& s) { return marginsText(s); },
       [](Orv& engine, Printers&, DialogSettings& s, const PropRecord& r) {
         // The raw text is split so that each part is evaluated as its own expression. Extra parts
         // are ignored, and fewer parts leave the remaining margins unchanged.
         const TextList parts = SplitArguments(r.Raw);
         for (size_t i = 0; i < parts.size() && i < s.margins.size(); ++i)
           s.margins[i] = static_cast<int>(ToNumber(Evaluate(engine, trim(parts[i]))));
       }},
      {u"一覧", [](Printers& p, const DialogSettings&) { return join(p.names(), u","); }, nullptr},
  };
  return table;
}

const PrinterProperty* findPrinterProperty(TextView name) {
  // Names are trimmed and folded by foldKey on both sides before they are compared.
  const Text key = foldKey(trim(name));
  for (const PrinterProperty& p : printerTable())
    if (foldKey(p.name) == key) return &p;
  return nullptr;
}

}  // namespace

PropStatus GetPrinterProperty(Printers& printers, const DialogSettings& settings,
                              const PropRecord& record, Text& out) {
  const PrinterProperty* p = findPrinterProperty(record.Name);
  // An unknown name, or a write-only property such as "番号", is reported as not supported rather
  // than as an error.
  if (!p || !p->get) return PropStatus::NotSupported;
  out = p->get(printers, settings);
  return PropStatus::Done;
}

PropStatus SetPrinterProperty(Orv& engine, Printers& printers, DialogSettings& settings,
                              const PropRecord& record) {
  const PrinterProperty* p = findPrinterProperty(record.Name);
  // Read-only properties such as "現在ページ" and "一覧" are reported as not supported when written.
  if (!p || !p->set) return PropStatus::NotSupported;
  p->set(engine, printers, settings, record);
  return PropStatus::Done;
}

// ---- printing ----

namespace {

double dotsPerMillimetre(QPrinter& printer) {
  // For example, 1200 dots per inch gives about 47.2 dots per millimetre, which turns the
  // millimetre margins into device dots.
  return printer.resolution() / 25.4;
}

}  // namespace

void PrintLines(Printers& printers, const DialogSettings& settings, const TextList& lines,
                const QFont& font, const QColor& colour) {
  QPrinter& printer = printers.printer();
  QPainter& painter = printers.painter();
  const double mm = dotsPerMillimetre(printer);
  QFont printed = font;
  // A size in pixels is a size on a screen of 96 dots an inch.
  if (printed.pointSizeF() <= 0) printed.setPointSizeF(font.pixelSize() * 0.75);
  // Rebinding the font to the printer scales it to the printer's resolution instead of the
  // screen's.
  painter.setFont(QFont(printed, &printer));
  painter.setPen(colour);
  const double lineHeight = painter.fontMetrics().height();
  // Margin 0 is the left margin, 1 the top and 3 the bottom; the y positions below run in the
  // painter's zoomed coordinates.
  const double top = settings.margins[1] * mm;
  const double scale = printers.zoom / 100.0;
  const double bottom =
      printer.paperRect(QPrinter::DevicePixel).height() / scale - settings.margins[3] * mm;
  double y = top;
  for (const Text& line : lines) {
    // The y > top test puts at least one line on every page, so a line taller than the page cannot
    // start new pages without end.
    if (y + lineHeight > bottom && y > top) {
      printers.newPage();
      y = top;
    }
    // drawText takes a baseline, so the ascent is added to put the top of the text at y.
    painter.drawText(QPointF(settings.margins[0] * mm, y + painter.fontMetrics().ascent()),
                     qtText(line));
    y += lineHeight;
  }
}

void PrintPicture(Printers& printers, const DialogSettings& settings, const QImage& picture) {
  QPrinter& printer = printers.printer();
  const double mm = dotsPerMillimetre(printer);
  // Picture pixels are taken as 96 to the inch: at 1200 dots per inch each pixel becomes 12.5
  // dots, so the picture keeps its screen size on paper before the zoom.
  const double dots = printer.resolution() / 96.0;
  const QRectF place(settings.margins[0] * mm, settings.margins[1] * mm, picture.width() * dots,
                     picture.height() * dots);
  // The picture is drawn once at the top-left margin, with no page break, however tall it is.
  printers.painter().drawImage(place, picture);
}

}  // namespace orv

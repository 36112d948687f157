// The printer object ("プリンタ"): the installed printers, the current one with the
// script's settings, and the document being printed. Where no printer is installed there
// is one printer that writes each document to a new PDF file in the documents folder.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <memory>
#include <optional>

#include "objects/dialog_object.h"
#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

class Orv;

// The device name of the printer that writes PDF files.
inline constexpr char16_t kPdfPrinterName[] = u"PDF";

class Printers {
 public:
  Printers() = default;
  ~Printers();

  // The device names of the printers, numbered from 0.
  TextList names() const;
  // Whether the only printer writes PDF files.
  bool pdfOnly() const { return installed().isEmpty(); }
  // Makes printer `index` (from 0) the current one; false when there is none of that number.
  bool select(int index);
  // Makes the printer of that device name (compared ignoring case) current; false when none.
  bool selectByName(TextView name);
  // After the print dialog: the printer it chose is the current one, with its settings.
  void adoptChosen();
  // The current printer with the settings the script gave it.
  QPrinter& printer();
  int zoom = 100;

  // ---- the document ----
  // Starts a document (a new PDF file for the PDF printer); false with `why` set when the
  // printer cannot print.
  bool begin(Text& why);
  bool printing() const { return painter_ != nullptr; }
  QPainter& painter() { return *painter_; }
  void newPage();
  // Ends the document; the number of its pages stays readable as the current page.
  void end();
  int page() const { return page_; }
  // The PDF file of the last document of the PDF printer.
  Text lastFile() const { return lastFile_; }

 private:
  // The installed printers, asked for when first needed (asking may take a while).
  const QStringList& installed() const;
  mutable std::optional<QStringList> installed_;
  int current_ = 0;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  int page_ = 0;
  Text lastFile_;
};

// Properties of the printer; `margins` are the dialog object's page margins.
PropStatus GetPrinterProperty(Printers& printers, const DialogSettings& settings,
                              const PropRecord& record, Text& out);
PropStatus SetPrinterProperty(Orv& engine, Printers& printers, DialogSettings& settings,
                              const PropRecord& record);

// Prints lines of text (at CR LF) in `font` from the left and top margins, starting a new
// page where the next line would reach into the bottom margin. The document must be open.
void PrintLines(Printers& printers, const DialogSettings& settings, const TextList& lines,
                const QFont& font, const QColor& colour);
// Paints a picture taken of the screen at the left and top margins, at its size on a screen
// of 96 dots an inch.
void PrintPicture(Printers& printers, const DialogSettings& settings, const QImage& picture);

}  // namespace orv

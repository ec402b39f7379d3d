/*
 * Keeps the clipboard objects' bytes on the application clipboard under a MIME type derived from
 * the format name. Has and Get look that type up. Set replaces the whole clipboard contents with a
 * single entry of that type.
 */
#include "ui/shell/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Qt wants MIME-like names; the private format name becomes the subtype,
// with what a subtype cannot hold turned into "-".
QString MimeType(std::string_view format) {
  // The name is read as Latin-1; for example, "my fmt:1" becomes "application/x-my-fmt-1".
  QString subtype = QString::fromLatin1(format.data(), static_cast<qsizetype>(format.size()));
  for (QChar& c : subtype)
    if (!c.isLetterOrNumber() && c != u'.' && c != u'-') c = u'-';
  return QStringLiteral("application/x-") + subtype;
}

}  // namespace

bool TQtClipboard::Has(std::string_view format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasFormat(MimeType(format));
}

std::optional<std::string> TQtClipboard::Get(std::string_view format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasFormat(MimeType(format))) return std::nullopt;
  const QByteArray bytes = data->data(MimeType(format));
  // Data that is present but empty comes back as an empty string, not as nullopt.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TQtClipboard::Set(std::string_view format, std::string bytes) {
  auto* data = new QMimeData;  // the clipboard takes it
  data->setData(MimeType(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Setting new data drops every format that was on the clipboard before.
  QGuiApplication::clipboard()->setMimeData(data);
}

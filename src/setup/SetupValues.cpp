#include "setup/SetupValues.h"

#include "platform/Resources.h"

namespace setupvalue {

QString ItemText(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items[index] : kUnknown;
}

QString ItemResText(unsigned id)
{
    return platform::Resources::Instance().LoadString(id).left(kItemChars);
}

QString FromRecordText(const std::string& bytes, int maxChars)
{
    // Latin-1 keeps every byte as one character and back, so characters the
    // edits cannot type (a received '#' or accented letter) survive an edit
    // of the rest of the name.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).left(maxChars);
}

std::string ToRecordText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace setupvalue

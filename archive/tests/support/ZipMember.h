#pragma once

#include <QByteArray>
#include <QString>

namespace orvalistest {

// One member of a zip file on disk ("" when the file or the member cannot be read). On Linux
// through minizip, the zip code the workbook writer carries (ZipMemberMinizip.cpp); on Windows,
// which has no minizip package to link, through libzip (ZipMemberLibzip.cpp).
QByteArray zipMember(const QString& zipFile, const QString& member);

} // namespace orvalistest

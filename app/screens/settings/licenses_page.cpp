/*
 * Builds a flat list of libraries with their licence texts, read from the system's package
 * documentation. The constructor fills the rows through setDocFolder, which reads every text at
 * once, so later data calls touch no file. A separate index marks the one opened row, and
 * replacing the rows closes it.
 */
#include "screens/settings/licenses_page.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"

#include <QDir>
#include <QFile>

namespace brintle {

namespace {

const QString kDocFolder = QStringLiteral("/usr/share/doc");
// Far above any licence; Qt's, the longest, is about 140 kB.
constexpr qint64 kLongestText = qint64(1) << 20;

} // namespace

const std::vector<LinkedLibrary> &linkedLibraries()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<LinkedLibrary> libraries{
        {"Qt", "LGPL-3.0", "libqt6core6*"},
        {"Qt Quick", "LGPL-3.0", "libqt6quick6*"},
        {"QCoro", "MIT", "libqcoro6core*"},
        {"libmpv", "LGPL-2.1-or-later", "libmpv[0-9]*"},
        {"libcurl", "curl", "libcurl4*"},
        {"zlib", "Zlib", "zlib1g"},
        {"libarchive", "BSD-2-Clause", "libarchive1[0-9]*"},
        {"nlohmann/json", "MIT", "nlohmann-json3-dev"},
        {"simdjson", "Apache-2.0", "libsimdjson[0-9]*"},
        {"cpp-httplib", "MIT", "libcpp-httplib*"},
        {"libsodium", "ISC", "libsodium[0-9]*"},
        {"PocketSphinx", "BSD-2-Clause", "libpocketsphinx[0-9]*"},
        {"SQLite", "public domain", "libsqlite3-0"},
        {"QtKeychain", "BSD-3-Clause", "libqt6keychain*"},
        {"Avahi", "LGPL-2.1-or-later", "libavahi-client[0-9]*"},
        {"Material Design icons", "Apache-2.0", "fonts-material-design-icons-iconfont"},
    };
    return libraries;
}

QString licenceText(const LinkedLibrary &library, const QString &docFolder)
{
    const QDir folder(docFolder);
    // Sorted by name, so the choice among several matches is stable: "libqt6core6*" would take
    // "libqt6core6" before "libqt6core6t64".
    const QStringList matches =
        folder.entryList({QString::fromLatin1(library.package)}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &match : matches) {
        QFile file(folder.filePath(match + QStringLiteral("/copyright")));
        // A folder whose file can't be opened is passed over for the next match, but the first
        // file that opens decides, even if it is empty. The read stops at 1,048,576 bytes.
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.read(kLongestText));
    }
    return {};
}

LicensesModel::LicensesModel(QObject *parent) : QAbstractListModel(parent)
{
    setDocFolder(kDocFolder);
}

void LicensesModel::setDocFolder(const QString &folder)
{
    // The rows change only between begin and end of the reset, as views drop their indexes and
    // read everything again.
    beginResetModel();
    m_rows.clear();
    for (const LinkedLibrary &library : linkedLibraries()) {
        QString text = licenceText(library, folder);
        if (text.isEmpty())
            text = brintle::tr(QString::fromLatin1(kLicenceNotInstalled));
        m_rows.push_back({QString::fromLatin1(library.name), QString::fromLatin1(library.licence), std::move(text)});
    }
    endResetModel();
    // After the reset, so that a view told of the closed row already sees the new rows.
    setOpened(-1);
}

int LicensesModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children: a valid parent is a row and has none below it.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LicensesModel::data(const QModelIndex &index, int role) const
{
    // Turns away a row outside the list before it is used as an index into the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case NameRole:
        return row.name;
    case LicenceRole:
        return row.licence;
    case TextRole:
        return row.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> LicensesModel::roleNames() const
{
    return {{NameRole, "name"}, {LicenceRole, "licence"}, {TextRole, "text"}};
}

void LicensesModel::setOpened(int row)
{
    // Any row outside the list means none: with 16 rows, 16 and -5 both become -1. The check comes
    // before the comparison, so such a row emits nothing when none is open.
    if (row < -1 || row >= rowCount())
        row = -1;
    if (row == m_opened)
        return;
    m_opened = row;
    Q_EMIT openedChanged();
}

void LicensesModel::toggle(int row)
{
    setOpened(row == m_opened ? -1 : row);
}

} // namespace brintle

#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace brintle {

// One library the program links, and where the system keeps its licence text: the first folder
// of the documentation folder whose name matches `package` (a wildcard pattern, as package names
// change with their versions) holding a "copyright" file.
struct LinkedLibrary {
    const char *name;
    const char *licence;
    const char *package;
};

[[nodiscard]] const std::vector<LinkedLibrary> &linkedLibraries();
// The licence text of `library` under `docFolder`; empty when the system has none.
[[nodiscard]] QString licenceText(const LinkedLibrary &library, const QString &docFolder);

// The open-source licences page: every linked library with its licence; the one row opened
// shows the licence's full text.
class LicensesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int opened READ opened WRITE setOpened NOTIFY openedChanged FINAL)

public:
    enum Roles { NameRole = Qt::UserRole + 1, LicenceRole, TextRole };

    explicit LicensesModel(QObject *parent = nullptr);

    // Where the system's package documentation is; the texts are read again from there.
    void setDocFolder(const QString &folder);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The row whose text shows; -1 for none. Opening the opened row again closes it.
    [[nodiscard]] int opened() const { return m_opened; }
    void setOpened(int row);
    Q_INVOKABLE void toggle(int row);

Q_SIGNALS:
    void openedChanged();

private:
    struct Row {
        QString name;
        QString licence;
        QString text;
    };
    std::vector<Row> m_rows;
    int m_opened = -1;
};

} // namespace brintle

#pragma once

#include "TableViewCell.h"

#include <QPixmap>

class QLabel;

// A settings row: a small icon at the left, then the title.
class SetUpTableViewCell : public uikit::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kIconSize = 24;

    explicit SetUpTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    QLabel* imageView() const { return m_imageView; }
    void setIcon(const QPixmap& icon);
    QPixmap icon() const { return m_icon; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_imageView = nullptr;
    QPixmap m_icon;
};

#pragma once

#include "BasicViewController.h"
#include "PickOptionsView.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
namespace uikit {
class Button;
class DatePicker;
class PickerOverlay;
}   // namespace uikit

// The second tab: the shop's settlement figures for a date range, an activity and a settlement
// status. The activities come from the platform once, when the screen loads; the figures open on
// the statistics details screen.
class StatisticsViewController
    : public BasicViewController
    , public PickOptionsViewdelegate {
    Q_OBJECT
public:
    enum Tags { StartDateTag = 10, EndDateTag = 11, ActivityTag = 12, StatusTag = 13, QueryTag = 50, DoneTag = 99 };

    struct StatusChoice {
        QString text;        // shown in Lab_4
        QString setStatus;   // sent
    };
    // The rows of the status picker, in order.
    static const QList<StatusChoice>& statusChoices();

    explicit StatisticsViewController(QObject* parent = nullptr);

    // "yyyy年MM月dd日": the calendar day of `instant` in `zone`.
    static QString dateText(const QDateTime& instant, const QTimeZone& zone);
    // A date label as the query sends it: the text without 年, 月 and 日.
    static QString queryDate(const QString& labelText);
    // An activity code as the query sends it: the type before the first "|", the code after the
    // last one; a code without "|" is both.
    static std::pair<QString, QString> typeAndCode(const QString& code);

    // Where "now", the local zone and the chooser's locale come from; the device's clock and zone
    // and Chinese dates unless set.
    void setClock(std::function<QDateTime()> now, const QTimeZone& zone, const QLocale& locale);
    QDateTime now() const;
    QTimeZone timeZone() const { return m_zone; }

    // Screen state. ActivityList is unset until the platform's list arrives; then "全部" first.
    std::optional<QList<QJsonObject>> ActivityList;
    QString Code;
    QString setStatus;
    QStringList DataSource;
    qint64 datePickerID = 0;
    QPointer<uikit::PickerOverlay> myView;
    QPointer<uikit::DatePicker> datePicker;
    QPointer<QWidget> toolBar;
    QLabel* Lab_1 = nullptr;
    QLabel* Lab_2 = nullptr;
    QLabel* Lab_3 = nullptr;
    QLabel* Lab_4 = nullptr;

    // What the activity picker shows for a record (and Lab_3 after choosing it).
    static QString activityTitle(const QJsonObject& record);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void PickOptionsViewSelectRow(qint64 row, qint64 number) override;

public slots:
    void BtnAction(QObject* sender);

private:
    void buildControls();
    uikit::Button* makeRow(const QString& caption, int tag, QLabel** value);
    void initData();
    void httpGetActivityList();
    void showDataPick();
    void showOptions(const QStringList& rows, qint64 number);
    void query();

    std::function<QDateTime()> m_now;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QLocale m_locale = QLocale(QLocale::Chinese, QLocale::China);
    QWidget* m_card = nullptr;
    QList<uikit::Button*> m_rows;
    QList<QWidget*> m_separators;
    uikit::Button* m_queryButton = nullptr;
};

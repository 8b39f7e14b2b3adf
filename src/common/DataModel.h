#pragma once

#include <QObject>
#include <QString>

// The signed-in merchant, in memory for the life of the process.
class DataModel : public QObject {
    Q_OBJECT
public:
    // The one instance; created on first call, exactly once even when first called from several threads.
    static DataModel* shareDataSource();

    bool userIsLogin() const { return m_userIsLogin; }
    void setUserIsLogin(bool value)
    {
        if (m_userIsLogin == value)
            return;
        m_userIsLogin = value;
        emit userIsLoginChanged(value);
    }

    QString userId() const { return m_userId; }
    void setUserId(const QString& value) { m_userId = value; }

    QString codePicUrl() const { return m_codePicUrl; }
    void setCodePicUrl(const QString& value) { m_codePicUrl = value; }

    QString userName() const { return m_userName; }
    void setUserName(const QString& value) { m_userName = value; }

signals:
    // On the main thread, as the session changes: what works only while signed in (the
    // appointment watcher) stops at sign-out at once.
    void userIsLoginChanged(bool signedIn);

private:
    DataModel() = default;

    bool m_userIsLogin = false;
    QString m_userId;
    QString m_codePicUrl;
    QString m_userName;
};

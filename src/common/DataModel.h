#pragma once

#include <QString>

// The signed-in merchant, in memory for the life of the process.
class DataModel
{
public:
    // The one instance; created on first call, exactly once even when first called from several threads.
    static DataModel* shareDataSource();

    bool userIsLogin() const { return m_userIsLogin; }
    void setUserIsLogin(bool value) { m_userIsLogin = value; }

    QString userId() const { return m_userId; }
    void setUserId(const QString& value) { m_userId = value; }

    QString codePicUrl() const { return m_codePicUrl; }
    void setCodePicUrl(const QString& value) { m_codePicUrl = value; }

    QString userName() const { return m_userName; }
    void setUserName(const QString& value) { m_userName = value; }

private:
    DataModel() = default;

    bool m_userIsLogin = false;
    QString m_userId;
    QString m_codePicUrl;
    QString m_userName;
};

/*
 * Implements the process-wide session store's singleton together with its volume, speed, buffer
 * time, last error, setting bits, host version, User-Agent, transcoding record and history node,
 * and passes login and account records on to their own holders. Most accessors copy in or out
 * under a single mutex, so a caller sees a whole record. SetHostLogin is three such steps in a
 * row, not one. The User-Agent is derived from the version before any lock is taken, then stored
 * with the version under one lock. The history node is owned here: it is swapped under its mutex
 * and the old one is deleted after the lock is released.
 */
#include "datacenter.h"

#include "filenode.h"
#include "log.h"
#include "sync.h"

#include <QSysInfo>
#include <atomic>
#include <cmath>

namespace {

// Published with release and read with acquire, so a thread that sees the pointer also sees the
// fully built object.
std::atomic<DataCenter*> s_instance{nullptr};

// A function-local static, so the mutex exists before the first getInstance whatever the static
// initialization order; the language makes its construction thread-safe.
QMutex* InstanceMutex() {
    static QMutex s_mutex;
    return &s_mutex;
}

// "<product type>/<kernel version>". Reading it touches files, so it is
// read once and never under a data-center lock.
const QString& SystemPart() {
    static const QString s_system =
        QStringLiteral("%1/%2").arg(QSysInfo::productType(), QSysInfo::kernelVersion());
    return s_system;
}

// Header values must not carry control characters (CR and LF would end the
// header line); they are dropped.
QString WithoutControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Keeps code points 0x20 and above except DEL (0x7f), so "2.1\r\nX" becomes "2.1X";
        // non-ASCII characters pass through.
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out.append(c);
    }
    return out;
}

QString BuildUserAgent(const QString& version) {
    // The whole string is filtered, system part included; version "3.0" ends the agent with the
    // program token followed by "/3.0".
    return WithoutControls(QStringLiteral("Mozilla/5.0; %1; kestuDesktop/%2").arg(SystemPart(), version));
}

}   // namespace

DataCenter* DataCenter::getInstance() {
    // Fast path without the mutex once the instance exists.
    DataCenter* instance = s_instance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    Sync lock(InstanceMutex());
    // Checked again under the mutex: two threads may both have missed on the fast path, and only
    // the first of them may create the instance.
    instance = s_instance.load(std::memory_order_relaxed);
    if (!instance) {
        instance = new DataCenter;
        s_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

void DataCenter::destroyInstance() {
    Sync lock(InstanceMutex());
    // exchange clears the pointer before the delete, so a later getInstance builds a new instance
    // instead of returning the deleted one.
    delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
}

DataCenter::DataCenter() = default;

DataCenter::~DataCenter() {
    delete m_currentHistoryNode;
}

void DataCenter::SetVolume(int volume) {
    Sync lock(&m_mutex);
    // Example: at volume 30, SetVolume(0) gives last 30 and volume 0; a following SetVolume(70)
    // finds a previous volume of 0, so last becomes 50.
    m_lastVolume = m_volume == 0 ? 50 : m_volume;
    // Out-of-range input is clamped, not refused: 150 gives 100 and -5 gives 0.
    m_volume = qBound(0, volume, 100);
}

int DataCenter::GetVolume() const {
    Sync lock(&m_mutex);
    return m_volume;
}

int DataCenter::GetLastVomume() const {
    Sync lock(&m_mutex);
    return m_lastVolume;
}

void DataCenter::SetSpeed(float speed) {
    // NaN fails every comparison, so qBound cannot be relied on to bring it into range; refusing
    // it keeps the previous speed.
    if (std::isnan(speed)) {
        LogManager::GetInstance()->Msg(3, "DataCenter: speed that is not a number refused");
        return;
    }
    Sync lock(&m_mutex);
    // Example: 8.0 gives 4.0 and 0.25 gives 0.5.
    m_speed = qBound(0.5f, speed, 4.0f);
}

float DataCenter::GetSpeed() const {
    Sync lock(&m_mutex);
    return m_speed;
}

void DataCenter::SetBufferTime(qint64 time) {
    Sync lock(&m_mutex);
    m_bufferTime = time;
}

qint64 DataCenter::GetBufferTime() const {
    Sync lock(&m_mutex);
    return m_bufferTime;
}

void DataCenter::SetLastError(int error, const QString& msg) {
    SetLastError(error, msg, QString());
}

int DataCenter::GetLastError(QString& msg) const {
    QString fileId;
    // The file id is read under the same lock and then dropped.
    return GetLastError(msg, fileId);
}

void DataCenter::SetLastError(int error, const QString& msg, const QString& fileId) {
    Sync lock(&m_mutex);
    m_error = error;
    m_errorMsg = msg;
    m_errorFileId = fileId;
}

int DataCenter::GetLastError(QString& msg, QString& fileId) const {
    Sync lock(&m_mutex);
    msg = m_errorMsg;
    fileId = m_errorFileId;
    return m_error;
}

bool DataCenter::ClearLastError(int error, const QString& msg) {
    Sync lock(&m_mutex);
    // Both code and text must match, so an error another thread stored after the caller read this
    // one is not wiped: trying to clear code 5 "a" after code 7 "b" was stored returns false.
    if (m_error != error || m_errorMsg != msg)
        return false;
    m_error = PLAY_ERROR_NONE;
    m_errorMsg.clear();
    m_errorFileId.clear();
    return true;
}

void DataCenter::SetSetting(int setting) {
    Sync lock(&m_mutex);
    // Example: setting 5 (bits 0 and 2) gives the test environment and encrypted requests without
    // https; higher bits are ignored, so after SetSetting(9) GetSetting returns 1.
    m_bRcEnvir = (setting & 0x1) != 0;
    m_bHttpsRequest = (setting & 0x2) != 0;
    m_bEncryptRequest = (setting & 0x4) != 0;
}

int DataCenter::GetSetting() const {
    Sync lock(&m_mutex);
    return (m_bRcEnvir ? 0x1 : 0) | (m_bHttpsRequest ? 0x2 : 0) | (m_bEncryptRequest ? 0x4 : 0);
}

bool DataCenter::isRcEnvironment() const {
    Sync lock(&m_mutex);
    return m_bRcEnvir;
}

bool DataCenter::isHttpsRequest() const {
    Sync lock(&m_mutex);
    return m_bHttpsRequest;
}

bool DataCenter::isEncryptRequest() const {
    Sync lock(&m_mutex);
    return m_bEncryptRequest;
}

void DataCenter::SetMainAppVersion(const QString& version) {
    // Built before locking, because the first call reads system files through SystemPart and that
    // must not happen under m_mutex. Storing version and agent under one lock means readers never
    // see one without the other.
    const QString userAgent = BuildUserAgent(version);
    Sync lock(&m_mutex);
    m_strMainVersion = version;
    m_strUserAgent = userAgent;
}

QString DataCenter::GetMainAppVersion() const {
    Sync lock(&m_mutex);
    return m_strMainVersion;
}

QString DataCenter::GetUserAgent() const {
    Sync lock(&m_mutex);
    return m_strUserAgent;
}

void DataCenter::SetTranscodeInfor(const QString& id, int count, int time, int priority, int status, int result) {
    // All six fields change in one lock hold, so GetTranscodeInfor never mixes two records.
    Sync lock(&m_dirMutex);
    m_transid = id;
    m_count = count;
    m_time = time;
    m_priority = priority;
    m_status = status;
    m_result = result;
}

void DataCenter::GetTranscodeInfor(QString& id, int& count, int& time, int& priority, int& status,
                                   int& result) const {
    Sync lock(&m_dirMutex);
    id = m_transid;
    count = m_count;
    time = m_time;
    priority = m_priority;
    status = m_status;
    result = m_result;
}

void DataCenter::SetPushAll(bool pushAll) {
    Sync lock(&m_dirMutex);
    m_pushAll = pushAll;
}

bool DataCenter::GetPushAll() const {
    Sync lock(&m_dirMutex);
    return m_pushAll;
}

void DataCenter::SetNoTransNum(int num) {
    Sync lock(&m_dirMutex);
    m_noTransNum = num;
}

int DataCenter::GetNoTransNum() const {
    Sync lock(&m_dirMutex);
    return m_noTransNum;
}

void DataCenter::SetHistoryNode(CNode* node) {
    CNode* old = nullptr;
    {
        Sync lock(&m_historyMutex);
        // Setting the node already held must stop here; otherwise the node would be deleted below
        // while it is still installed.
        if (node == m_currentHistoryNode)
            return;
        old = m_currentHistoryNode;
        m_currentHistoryNode = node;
    }
    delete old;   // unreachable from now on: lookups reach it only under the lock
}

void DataCenter::GetLoginInfor(CLoginInfor& logInfor) const {
    m_loginData.GetLoginInfor(logInfor);
}

void DataCenter::SetLoginInfor(const CLoginInfor& logInfor) {
    m_loginData.SetLoginInfor(logInfor);
}

void DataCenter::SetHostLogin(const QString& user, const QString& cookie, int setting, const QString& version,
                              bool extendedRecycle) {
    CLoginInfor login;
    login.m_cookie.insert(QStringLiteral("cookie"), cookie);
    login.m_userId = user;
    login.m_extendedRecycle = extendedRecycle;
    // These are three separate steps, each under its own mutex, so a reader between them can see
    // the new login with the old setting bits or version.
    SetLoginInfor(login);
    SetSetting(setting);
    SetMainAppVersion(version);
}

void DataCenter::GetLogoutInfor(CLogoutInfor& logout) const {
    m_loginData.GetLogoutInfor(logout);
}

void DataCenter::SetLogoutInfor(const CLogoutInfor& logout) {
    m_loginData.SetLogoutInfor(logout);
}

void DataCenter::GetUserAbnormalData(CUserAbnoramlInfor& user) const {
    m_userAbnormalData.GetUserAbnormalData(user);
}

void DataCenter::SetUserAbnormalData(const CUserAbnoramlInfor& user) {
    m_userAbnormalData.SetUserAbnormalData(user);
}

// Fixed-size records exchanged with the host desktop program over the local
// socket. A record is its raw in-memory image (little-endian, natural x86-64
// alignment); its size alone tells a reader that a whole record has arrived.
#pragma once

#include <cstddef>
#include <cstdint>

// Operate codes of St_MainInfor::operate.
enum OPERATE_CODE : int32_t {
    OPERATE_DOWNLOAD = 1,
    OPERATE_REMOVE = 2,
    OPERATE_ACTIVATE = 3,
    OPERATE_PLAY_ACK = 4,
    OPERATE_USER_ABNORMAL = 5,
    OPERATE_LOGOUT = 6,
    OPERATE_UPLOAD_SUBTITLE = 7,
    OPERATE_NETDISK_SUBTITLE = 8,
    OPERATE_PLAY = 9,
    OPERATE_UPLOAD = 10,
    OPERATE_DOWNLOAD_URL = 11,
    OPERATE_OPEN_URL = 12,
};

// Bits of the `setting` field of every host record.
enum SETTING_BIT : int32_t {
    SETTING_TEST_ENV = 1 << 0,   // requests go to the service's test hosts
    SETTING_HTTPS = 1 << 1,      // plain-http request URLs are upgraded to https
    SETTING_ENCRYPT = 1 << 2,    // encrypted requests (stored, read by nothing)
};

constexpr int kMaxHostFiles = 1000;
constexpr int kMaxDownloadEntries = 115;

// Host -> players: one file entry.
struct St_FileInfor {
    char name[512];
    char id[32];
    char pick[32];
    char sha1[64];
    char pid[32];
};

// Host -> video and music players.
struct St_PlayerComInfor {
    char user[32];
    char cookie[4096];
    char parent[32];
    char id[64];
    int32_t setting;
    char version[32];
    char isNew;
    int32_t count;
    St_FileInfor file[kMaxHostFiles];
};

// Host -> photo viewer: one picture entry.
struct St_PhotoFileInfor {
    char id[32];
    char name[512];   // Base64 of the UTF-8 file name
    char sha1[50];
    char pick[30];
    int64_t size;
};

// Host -> photo viewer.
struct St_PhotoComInfor {
    char user[32];
    char extendedRecycle;
    char cookie[4096];
    char parent[32];
    St_PhotoFileInfor current;
    int32_t setting;
    char version[32];
    char isNew;
    int32_t count;
    St_PhotoFileInfor file[kMaxHostFiles];
};

// Host -> document viewer.
struct St_DocComInfor {
    char user[32];
    char cookie[4096];
    char parent[32];
    char id[32];
    char pick[32];
    char name[256];
    char url[1024];
    int32_t setting;
    char version[32];
};

// Viewer -> host: one download entry.
struct St_DownloadInfor {
    char name[512];
    char pick[32];
    bool dir;
};

// Viewer -> host: every request and acknowledgement.
struct St_MainInfor {
    char parent[32];
    char ids[2048];
    int32_t count;
    int32_t operate;
    char appId[64];
    St_DownloadInfor list[kMaxDownloadEntries];
};

#define KESTU_FIELD(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")

static_assert(sizeof(bool) == 1, "bool is one byte on the wire");

static_assert(sizeof(St_FileInfor) == 672, "St_FileInfor size");
KESTU_FIELD(St_FileInfor, name, 0);
KESTU_FIELD(St_FileInfor, id, 512);
KESTU_FIELD(St_FileInfor, pick, 544);
KESTU_FIELD(St_FileInfor, sha1, 576);
KESTU_FIELD(St_FileInfor, pid, 640);

static_assert(sizeof(St_PlayerComInfor) == 676268, "St_PlayerComInfor size");
KESTU_FIELD(St_PlayerComInfor, user, 0);
KESTU_FIELD(St_PlayerComInfor, cookie, 32);
KESTU_FIELD(St_PlayerComInfor, parent, 4128);
KESTU_FIELD(St_PlayerComInfor, id, 4160);
KESTU_FIELD(St_PlayerComInfor, setting, 4224);
KESTU_FIELD(St_PlayerComInfor, version, 4228);
KESTU_FIELD(St_PlayerComInfor, isNew, 4260);
KESTU_FIELD(St_PlayerComInfor, count, 4264);
KESTU_FIELD(St_PlayerComInfor, file, 4268);

static_assert(sizeof(St_PhotoFileInfor) == 632, "St_PhotoFileInfor size");
KESTU_FIELD(St_PhotoFileInfor, id, 0);
KESTU_FIELD(St_PhotoFileInfor, name, 32);
KESTU_FIELD(St_PhotoFileInfor, sha1, 544);
KESTU_FIELD(St_PhotoFileInfor, pick, 594);
KESTU_FIELD(St_PhotoFileInfor, size, 624);

static_assert(sizeof(St_PhotoComInfor) == 636848, "St_PhotoComInfor size");
KESTU_FIELD(St_PhotoComInfor, user, 0);
KESTU_FIELD(St_PhotoComInfor, extendedRecycle, 32);
KESTU_FIELD(St_PhotoComInfor, cookie, 33);
KESTU_FIELD(St_PhotoComInfor, parent, 4129);
KESTU_FIELD(St_PhotoComInfor, current, 4168);
KESTU_FIELD(St_PhotoComInfor, setting, 4800);
KESTU_FIELD(St_PhotoComInfor, version, 4804);
KESTU_FIELD(St_PhotoComInfor, isNew, 4836);
KESTU_FIELD(St_PhotoComInfor, count, 4840);
KESTU_FIELD(St_PhotoComInfor, file, 4848);

static_assert(sizeof(St_DocComInfor) == 5540, "St_DocComInfor size");
KESTU_FIELD(St_DocComInfor, user, 0);
KESTU_FIELD(St_DocComInfor, cookie, 32);
KESTU_FIELD(St_DocComInfor, parent, 4128);
KESTU_FIELD(St_DocComInfor, id, 4160);
KESTU_FIELD(St_DocComInfor, pick, 4192);
KESTU_FIELD(St_DocComInfor, name, 4224);
KESTU_FIELD(St_DocComInfor, url, 4480);
KESTU_FIELD(St_DocComInfor, setting, 5504);
KESTU_FIELD(St_DocComInfor, version, 5508);

static_assert(sizeof(St_DownloadInfor) == 545, "St_DownloadInfor size");
KESTU_FIELD(St_DownloadInfor, name, 0);
KESTU_FIELD(St_DownloadInfor, pick, 512);
KESTU_FIELD(St_DownloadInfor, dir, 544);

static_assert(sizeof(St_MainInfor) == 64828, "St_MainInfor size");
KESTU_FIELD(St_MainInfor, parent, 0);
KESTU_FIELD(St_MainInfor, ids, 32);
KESTU_FIELD(St_MainInfor, count, 2080);
KESTU_FIELD(St_MainInfor, operate, 2084);
KESTU_FIELD(St_MainInfor, appId, 2088);
KESTU_FIELD(St_MainInfor, list, 2152);

#undef KESTU_FIELD

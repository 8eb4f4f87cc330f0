// The service's subtitle calls as the data center sees them: the ones its
// subtitle loader makes. The client (Requester) lives above the data model,
// so the program registers it at start-up:
//   DataCenter::getInstance()->SetSubtitleService(Requester::getInstance());
// Called on the GUI thread only.
#pragma once

#include <QString>

class ISubtitleService {
public:
    virtual ~ISubtitleService() = default;
    // Tells the service that subtitle `sid` ("" for none) is the one chosen
    // for the file of `pickCode`; 0 or -1, the service's text in `message`.
    virtual int AttachSubtitle(QString pickCode, QString sid, QString& message) = 0;
    // Downloads a subtitle file; its local path, or "" when the download or
    // the write failed.
    virtual QString SaveSubtitle(QString url) = 0;
};

// Fuzz target for the folder listing's reply, read both ways the programs
// list: the whole folder (files and folders) and the photo viewer's
// pictures only (files the thumbnail host renders, within the size limit).
#include "dirnode.h"
#include "filenode.h"
#include "fuzzcheck.h"
#include "requester.h"

namespace {

const QString kFolder = QStringLiteral("3001");
constexpr int kPage = 2;

void List(const QByteArray& body, const Requester::Listing& listing) {
    CDirNode dir;
    dir.SetId(QStringLiteral("before"));
    if (Requester::getInstance()->ParseDir(body, kFolder, kPage, dir, listing) < 0) {
        FUZZ_CHECK(dir.GetId() == QLatin1String("before") && dir.Children().isEmpty());
        return;
    }
    FUZZ_CHECK(dir.GetId() == kFolder);
    for (const CNode* node : dir.Children()) {
        FUZZ_CHECK(node->GetType() == 0 || node->GetType() == 1);
        FUZZ_CHECK(node->GetParent() == kFolder && node->GetPage() == kPage);
        if (!listing.picturesOnly)
            continue;
        const auto* file = qobject_cast<const CFileNode*>(node);
        FUZZ_CHECK(file && !file->GetThumbUrl().isEmpty());
        FUZZ_CHECK(file->GetSize() <= Requester::kMaxListedPicture);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = FuzzBytes(data, size);
    List(body, Requester::Listing::Folder());
    List(body, Requester::Listing::Pictures());
    return 0;
}

// Whether a request of a transfer (its open, or a seek that asks its host
// again) failed because the network gave no answer, not because its host
// answered and refused: the connection was
// refused, found no way to the host, was reset or closed before a status
// line came, or nothing came within the transfer's quiet limit
// (QuietLimit), or its TLS handshake failed. A host that answers with an error status, a redirect that
// leads where it may not, redirects that cannot be followed (RedirectFailure:
// its error is no I/O error then), or data that is no media, has answered. A poor
// network (a Wi-Fi change, a VPN that reconnects, a laptop that slept)
// fails so, and is waited out; a host that refuses is given up.
#pragma once

class NoAnswer {
public:
    // `error`: a negative FFmpeg error code of a failed request, before its
    // answer's status line (a body that fails later fails with EIO too).
    static bool Is(int error);
};

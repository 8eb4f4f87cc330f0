/*
 * Uploads a decoded planar YUV frame into two textures and turns it into RGB with a shader,
 * drawing into an off-screen framebuffer of the requested size and reading the result back into a
 * QImage; on a software rasterizer, SDR frames go to CYuvScaler instead. Upload must come before
 * Draw: it picks the path (m_onCpu), sizes the textures through EnsureTextures, fills them through
 * UploadLuma and UploadChroma, and stores the colour conversion that Draw passes in as uniforms.
 * The context, the two shader programs and the target framebuffer are made on first need and
 * rebuilt only when their layout or size changes.
 */
#include "yuvrenderer.h"

#include "log.h"

#include <QFile>
#include <QGenericMatrix>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <atomic>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {
// Two triangles covering the target. The picture's first line goes to the
// target's first row (the bottom one in OpenGL's terms), so that the rows
// read back are in the image's top-down order.
const GLfloat kVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kTexCoords[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
// Sampler uniform names: BuildProgram sets sampler i to texture unit i, and Draw binds
// m_textures[i] to that same unit.
const char* const kSamplers[2] = {"tex_y", "tex_uv"};

#ifndef GL_R16
// Standard OpenGL enum values, defined only where the included headers lack them.
#define GL_R16 0x822A
#endif
#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
#ifndef GL_RG
#define GL_RG 0x8227
#endif
#ifndef GL_RG8
#define GL_RG8 0x822B
#endif
#ifndef GL_RG16
#define GL_RG16 0x822C
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

// Division by 2^shift rounded up, through an arithmetic right shift of the negated value: width
// 1919 with shift 1 gives -(-1919 >> 1) = -(-960) = 960, so the last odd column of an odd-sized
// picture still has chroma.
int CeilShift(int v, int shift) {
    return -((-v) >> shift);
}

// Read by each Upload, so a change made through SetCpuConversion applies from the next picture
// onward.
std::atomic<bool> s_cpuConversion{true};

// Mesa's software rasterizers.
bool SoftwareRenderer(const char* name) {
    // A null renderer string counts as empty and so as hardware; names are matched by substring.
    const QByteArray r(name ? name : "");
    return r.contains("llvmpipe") || r.contains("softpipe") || r.contains("Software Rasterizer") ||
           r.contains("SWR");
}
}   // namespace

void CYuvRenderer::SetCpuConversion(bool allowed) {
    s_cpuConversion.store(allowed);
}

// Only the picture is dropped. Textures, target and programs stay allocated, and the scaler
// releases its frame reference, so Draw returns false until the next Upload.
void CYuvRenderer::Forget() {
    m_havePicture = false;
    m_scaler.Clear();
}

CYuvRenderer::CYuvRenderer() = default;

CYuvRenderer::~CYuvRenderer() {
    // GL objects can be deleted only while their context is current; if no context was ever made,
    // or it cannot be made current, nothing is deleted here.
    if (m_context && m_surface && m_context->makeCurrent(m_surface.get())) {
        DeleteObjects();
        m_context->doneCurrent();
    }
}

// Every name and cached size is zeroed along with the deletion, so EnsureTextures and EnsureTarget
// find nothing allocated and rebuild on their next call.
void CYuvRenderer::DeleteObjects() {
    if (m_textures[0])
        glDeleteTextures(2, m_textures);
    for (int i = 0; i < 2; ++i) {
        m_textures[i] = 0;
        m_texW[i] = m_texH[i] = 0;
    }
    m_texBytes = 0;
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    if (m_target)
        glDeleteTextures(1, &m_target);
    m_fbo = m_target = 0;
    m_targetSize = QSize();
    for (std::unique_ptr<QOpenGLShaderProgram>& p : m_programs)
        p.reset();
}

// Called from MakeCurrent on first use; if it fails, MakeCurrent sets m_failed so that creation is
// not tried again.
bool CYuvRenderer::Create() {
    LogManager* log = LogManager::GetInstance();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(QSurfaceFormat::defaultFormat());
    m_surface = std::make_unique<QOffscreenSurface>();
    if (!m_context->create()) {
        log->Msg(4, "[video]no OpenGL context: pictures are not drawn");
        return false;
    }
    // The surface takes the format the context actually got, which can differ from the requested
    // default, so the two match for makeCurrent.
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get())) {
        log->Msg(4, "[video]no OpenGL surface: pictures are not drawn");
        return false;
    }
    initializeOpenGLFunctions();
    const QSurfaceFormat format = m_context->format();
    const int major = format.majorVersion();
    const bool es = m_context->isOpenGLES();
    // GL_RED/GL_RG need OpenGL or OpenGL ES 3; 16-bit normalized GL_R16/GL_RG16 textures are used
    // only on desktop OpenGL 3+; GL_UNPACK_ROW_LENGTH exists everywhere but ES 2; BGRA read-back
    // is used on desktop only.
    m_redTextures = major >= 3;
    m_allow16 = !es && major >= 3;
    m_unpackRowLength = !es || major >= 3;
    m_readBgra = !es;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_softwareGl = SoftwareRenderer(renderer);
    log->Msg(1, "[video]GL %d.%d%s (%s), 16-bit textures %s", major, format.minorVersion(), es ? " ES" : "",
             renderer ? renderer : "?", m_allow16 ? "yes" : "no");
    return true;   // the programs are built when first needed
}

// Index 0 builds the SDR program and 1 the tone-mapping one. The defines are prepended to the
// shared fragment source, so TONE_MAP ends up on the first line, ahead of UV_CHANNELS.
bool CYuvRenderer::BuildProgram(int index) {
    QFile file(QStringLiteral(":/shapes.frag"));
    QByteArray fragment;
    if (file.open(QIODevice::ReadOnly))
        fragment = file.readAll();
    // 8-bit chroma of a context without two-channel red-green textures
    // comes as luminance and alpha.
    fragment.prepend(m_redTextures ? "#define UV_CHANNELS rg\n" : "#define UV_CHANNELS ra\n");
    if (index == 1)
        fragment.prepend("#define TONE_MAP 1\n");
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (fragment.isEmpty() || !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) ||
        !program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shapes.vert"))) {
        LogManager::GetInstance()->Msg(4, "[video]shader: %s", program->log().toUtf8().constData());
        return false;
    }
    // Attribute locations are fixed before linking, so that Draw can feed vertices at 0 and
    // texture coordinates at 1 by index.
    program->bindAttributeLocation("vertexIn", 0);
    program->bindAttributeLocation("textureIn", 1);
    if (!program->link()) {
        LogManager::GetInstance()->Msg(4, "[video]shader link: %s", program->log().toUtf8().constData());
        return false;
    }
    // Sampler uniforms keep their values inside the program, so units 0 and 1 are set once here
    // rather than on every draw; setting them needs the program bound.
    program->bind();
    for (int i = 0; i < 2; ++i)
        program->setUniformValue(kSamplers[i], i);
    program->release();
    // The slot is filled only after a successful link, so a null slot means either not yet built
    // or failed, which m_programFailed tells apart.
    m_programs[index] = std::move(program);
    return true;
}

// Creates the context on the first call; after a failed creation, every later call returns false
// at once.
bool CYuvRenderer::MakeCurrent() {
    if (m_failed)
        return false;
    if (!m_context && !Create()) {
        m_failed = true;
        return false;
    }
    return m_context->makeCurrent(m_surface.get());
}

// Sizes the Y texture to the frame and the chroma texture to the subsampled size, and reallocates
// both only when a size or the bytes per sample change. A 1920x1080 4:2:0 frame (shifts 1 and 1)
// gives 1920x1080 and 960x540, and the next frame with the same layout returns at once.
void CYuvRenderer::EnsureTextures(int width, int height, int shiftX, int shiftY, int bytes) {
    const int w[2] = {width, CeilShift(width, shiftX)};
    const int h[2] = {height, CeilShift(height, shiftY)};
    if (m_textures[0] && m_texBytes == bytes && w[0] == m_texW[0] && h[0] == m_texH[0] && w[1] == m_texW[1] &&
        h[1] == m_texH[1])
        return;
    if (m_textures[0])
        glDeleteTextures(2, m_textures);
    // Storage is allocated with null data; the samples arrive later through glTexSubImage2D.
    glGenTextures(2, m_textures);
    const GLenum type = bytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    for (int i = 0; i < 2; ++i) {
        GLint internal = 0;
        GLenum format = 0;
        if (i == 0) {
            // Bytes is 2 only when Upload found m_allow16 set, so GL_R16/GL_RG16 are requested
            // only on desktop OpenGL 3+; without red textures, luminance and luminance-alpha give
            // the one and two channels.
            internal = bytes == 2 ? GL_R16 : (m_redTextures ? GL_R8 : GL_LUMINANCE);
            format = m_redTextures ? GL_RED : GL_LUMINANCE;
        } else {
            internal = bytes == 2 ? GL_RG16 : (m_redTextures ? GL_RG8 : GL_LUMINANCE_ALPHA);
            format = m_redTextures ? GL_RG : GL_LUMINANCE_ALPHA;
        }
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        // Linear filtering does the scaling to the target size; clamping keeps edge texels from
        // blending with the opposite border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w[i], h[i], 0, format, type, nullptr);
        m_texW[i] = w[i];
        m_texH[i] = h[i];
    }
    m_texBytes = bytes;
}

namespace {
// One line of samples to the textures' depth: `step` apart in `dst` (1 for
// luma, 2 for interleaved chroma).
template <typename Out>
void Narrow(const uint16_t* src, int count, int shift, Out* dst, int step) {
    // Drops the bits - 8 low bits: a 10-bit sample of 1023 shifted by 2 gives 255. qMin caps a
    // sample with more bits than declared at 255 instead of letting the cast wrap.
    for (int x = 0; x < count; ++x)
        dst[x * step] = static_cast<Out>(qMin(255, src[x] >> shift));
}

// Writes one line as U, V, U, V…, the two channels of a chroma texel side by side.
template <typename T>
void Interleave(const T* u, const T* v, int count, T* dst) {
    for (int x = 0; x < count; ++x) {
        dst[2 * x] = u[x];
        dst[2 * x + 1] = v[x];
    }
}
}   // namespace

// Fills the Y texture from plane 0, taking the texture's size from EnsureTextures rather than from
// the frame.
void CYuvRenderer::UploadLuma(const AVFrame* frame, int bits) {
    const GLenum format = m_redTextures ? GL_RED : GL_LUMINANCE;
    const int w = m_texW[0], h = m_texH[0];
    const uint8_t* data = frame->data[0];
    const int linesize = frame->linesize[0];
    glBindTexture(GL_TEXTURE_2D, m_textures[0]);
    // Samples deeper than 8 bits with only 8-bit textures are narrowed line by line into the tight
    // m_scratch and uploaded in one call.
    if (bits > 8 && m_texBytes == 1) {   // deeper samples into 8-bit textures
        m_scratch.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            Narrow(reinterpret_cast<const uint16_t*>(data + static_cast<ptrdiff_t>(y) * linesize), w, bits - 8,
                   m_scratch.data() + static_cast<size_t>(w) * y, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, m_scratch.data());
        return;
    }
    const GLenum type = m_texBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    // Three cases, by row stride. Tight rows go up in one call. Padded rows go up in one call,
    // with GL_UNPACK_ROW_LENGTH giving the stride in samples (an 8-bit plane 1918 wide with
    // linesize 1920 sets 1920). Otherwise, as on ES 2, each row goes up in its own call.
    if (linesize == w * m_texBytes) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, data);
    } else if (m_unpackRowLength && linesize > 0 && linesize % m_texBytes == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, linesize / m_texBytes);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, data);
        // Set back to the default, so that later uploads, such as the tight chroma buffer, are not
        // read with this stride.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        for (int y = 0; y < h; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, format, type, data + static_cast<ptrdiff_t>(y) * linesize);
    }
}

// U and V are separate planes in the frame but share one two-channel texture, so every case goes
// through m_scratch. A line is w * 2 * bytes: 960 chroma samples in 16-bit textures give 3840
// bytes.
void CYuvRenderer::UploadChroma(const AVFrame* frame, int bits) {
    const int w = m_texW[1], h = m_texH[1];
    const size_t line = static_cast<size_t>(w) * 2 * m_texBytes;
    m_scratch.resize(line * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* u = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
        const uint8_t* v = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
        unsigned char* dst = m_scratch.data() + line * y;
        // 8-bit samples are copied as bytes; deeper ones either keep 16 bits or are narrowed into
        // alternate bytes, U at even offsets and V at odd ones.
        if (bits <= 8) {
            Interleave(u, v, w, dst);
        } else if (m_texBytes == 2) {
            Interleave(reinterpret_cast<const uint16_t*>(u), reinterpret_cast<const uint16_t*>(v), w,
                       reinterpret_cast<uint16_t*>(dst));
        } else {
            Narrow(reinterpret_cast<const uint16_t*>(u), w, bits - 8, dst, 2);
            Narrow(reinterpret_cast<const uint16_t*>(v), w, bits - 8, dst + 1, 2);
        }
    }
    glBindTexture(GL_TEXTURE_2D, m_textures[1]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, m_redTextures ? GL_RG : GL_LUMINANCE_ALPHA,
                    m_texBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, m_scratch.data());
}

// Picks the path for each picture: the CPU scaler when the context is a software rasterizer, the
// picture is SDR and CPU conversion is allowed; otherwise the GL textures.
bool CYuvRenderer::Upload(const AVFrame* frame, const Kind& kind) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!desc || frame->width <= 0 || frame->height <= 0 || !MakeCurrent())
        return false;
    m_onCpu = m_softwareGl && !kind.toneMap && s_cpuConversion.load();
    if (m_onCpu) {
        // The scaler keeps its own reference to the frame; m_havePicture follows whether taking
        // that reference succeeded.
        m_havePicture = m_scaler.Set(frame, kind.matrix, kind.fullRange);
        m_kind = kind;
        return m_havePicture;
    }
    // Releases a frame still referenced from an earlier CPU-path picture.
    m_scaler.Clear();
    // 16-bit textures are used only for samples deeper than 8 bits on a context that has them;
    // otherwise the uploads narrow the samples and the colour is made for 8 bits.
    const bool keep16 = kind.bits > 8 && m_allow16;
    EnsureTextures(frame->width, frame->height, desc->log2_chroma_w, desc->log2_chroma_h, keep16 ? 2 : 1);
    // Rows of odd widths are not four-byte aligned, so the default unpack alignment of 4 would
    // skew them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadLuma(frame, kind.bits);
    UploadChroma(frame, kind.bits);
    m_kind = kind;
    // For a 10-bit picture in 16-bit textures, bits 10 makes sampleScale 65535 / 1023, so a sample
    // of 1023, which the shader reads as 1023 / 65535, scales back to 1.0.
    m_colour = YuvColour::Make(kind.matrix, kind.fullRange, keep16 ? kind.bits : 8, keep16);
    m_havePicture = true;
    return true;
}

// The framebuffer is kept while the size stays the same; a new size deletes and recreates both the
// colour texture and the framebuffer.
bool CYuvRenderer::EnsureTarget(QSize size) {
    if (m_fbo && size == m_targetSize)
        return true;
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    if (m_target)
        glDeleteTextures(1, &m_target);
    glGenTextures(1, &m_target);
    glBindTexture(GL_TEXTURE_2D, m_target);
    // The target is read back pixel for pixel, not sampled scaled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Storage in the order the rows are read back in, so that reading is a
    // plain copy.
    const GLenum format = m_readBgra ? GL_BGRA : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, m_readBgra ? GL_RGBA8 : GL_RGBA, size.width(), size.height(), 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The default framebuffer is bound again, so this one is bound only while drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, m_context->defaultFramebufferObject());
    // When the framebuffer is incomplete, both objects are deleted and the size is cleared, so the
    // next Draw tries again.
    if (!complete) {
        LogManager::GetInstance()->Msg(4, "[video]no framebuffer of %d x %d", size.width(), size.height());
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteTextures(1, &m_target);
        m_fbo = m_target = 0;
        m_targetSize = QSize();
        return false;
    }
    m_targetSize = size;
    return true;
}

// Needs a successful Upload first. Draws either through the scaler or with the program for the
// picture's kind, building the program and the target on first need.
bool CYuvRenderer::Draw(QSize size, float peakLuminance, QImage& out) {
    if (!m_havePicture || size.isEmpty())
        return false;
    if (m_onCpu)
        return m_scaler.Draw(size, out);
    const int kind = m_kind.toneMap ? 1 : 0;
    if (!MakeCurrent() || m_programFailed[kind])
        return false;
    if (!m_programs[kind] && !BuildProgram(kind)) {
        m_programFailed[kind] = true;   // logged once; such pictures stay black
        return false;
    }
    if (!EnsureTarget(size))
        return false;
    QOpenGLShaderProgram* program = m_programs[kind].get();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, size.width(), size.height());
    program->bind();
    // The conversion stored by Upload goes in on every draw, because one program serves pictures
    // with different matrices, ranges and depths.
    program->setUniformValue("yuv2rgb", QMatrix3x3(m_colour.matrix));
    program->setUniformValue("yuvOffset", m_colour.offset[0], m_colour.offset[1], m_colour.offset[2]);
    program->setUniformValue("sampleScale", m_colour.sampleScale);
    // Only the tone-mapping program has this uniform.
    if (m_kind.toneMap)
        program->setUniformValue("peak_luminance", peakLuminance);
    for (int i = 0; i < 2; ++i) {
        // Units 0 and 1 match the sampler values set in BuildProgram; unit 0 is made active again
        // after drawing.
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
    }
    program->setAttributeArray(0, GL_FLOAT, kVertices, 2);
    program->setAttributeArray(1, GL_FLOAT, kTexCoords, 2);
    program->enableAttributeArray(0);
    program->enableAttributeArray(1);
    // Four vertices drawn as a triangle strip make the two triangles that cover the viewport.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->disableAttributeArray(0);
    program->disableAttributeArray(1);
    program->release();
    glActiveTexture(GL_TEXTURE0);

    // On desktop, the read-back gives BGRA bytes, which is the byte order of Format_RGB32 on
    // little-endian machines; elsewhere, RGBA bytes match Format_RGBX8888.
    const QImage::Format format = m_readBgra ? QImage::Format_RGB32 : QImage::Format_RGBX8888;
    if (out.size() != size || out.format() != format)
        out = QImage(size, format);
    // With four bytes per pixel and QImage lines aligned to 32 bits, each row read back lands
    // exactly at the image's line stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.width(), size.height(), m_readBgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
    glBindFramebuffer(GL_FRAMEBUFFER, m_context->defaultFramebufferObject());
    return true;
}

// XVideoWidget: shaders, textures and drawing.
#include "xvideowidget.h"

#include "log.h"
#include "sync.h"

#include <QGenericMatrix>
#include <QOpenGLContext>

namespace {
// Two triangles covering the widget; the first picture line at the top.
const GLfloat kVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
// Texture coordinates paired with kVertices. Texture row 0, the first picture line, maps to the
// top edge at y = 1.
const GLfloat kTexCoords[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
// Sampler names in plane order. paintGL binds plane i to texture unit i.
const char* const kSamplers[3] = {"tex_y", "tex_u", "tex_v"};

#ifndef GL_R16
// Defined here only when the GL headers in use lack these names.
#define GL_R16 0x822A
#endif
#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif
}   // namespace

// Builds the shader program and looks up its uniforms for each new context. The attribute
// locations are bound before link because a binding takes effect at the next link.
void XVideoWidget::initializeGL() {
    initializeOpenGLFunctions();
    program.removeAllShaders();
    if (!program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/shapes.frag")) ||
        !program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shapes.vert")))
        LogManager::GetInstance()->Msg(4, "[video]shader: %s", program.log().toUtf8().constData());
    program.bindAttributeLocation("vertexIn", 0);
    program.bindAttributeLocation("textureIn", 1);
    if (!program.link())
        LogManager::GetInstance()->Msg(4, "[video]shader link: %s", program.log().toUtf8().constData());
    program.bind();
    for (int i = 0; i < 3; ++i)
        unis[i] = program.uniformLocation(kSamplers[i]);
    hdv = program.uniformLocation("hdv");
    peak_luminance = program.uniformLocation("peak_luminance");
    m_uMatrix = program.uniformLocation("yuv2rgb");
    m_uOffset = program.uniformLocation("yuvOffset");
    m_uScale = program.uniformLocation("sampleScale");
    m_uCrop = program.uniformLocation("texCrop");

    const QOpenGLContext* ctx = context();
    const int major = ctx->format().majorVersion();
    Sync lock(&m_mutex);
    // A new context: textures of an old one are gone.
    for (GLuint& t : texs)
        t = 0;
    m_texBytes = 0;
    // Single-channel RED textures are used with GL 3 or later, and older contexts use LUMINANCE.
    m_redTextures = major >= 3;
    // 16-bit textures are allowed only on desktop GL 3 or later.
    m_allow16 = !ctx->isOpenGLES() && major >= 3;
    // A held picture is uploaded again into the new textures on the next paint.
    m_dirty = m_haveData;
    LogManager::GetInstance()->Msg(1, "[video]GL %d.%d%s, 16-bit textures %s", major, ctx->format().minorVersion(),
                                   ctx->isOpenGLES() ? " ES" : "", m_allow16 ? "yes" : "no");
}

void XVideoWidget::DeleteTextures() {
    if (texs[0])
        glDeleteTextures(3, texs);
    for (int i = 0; i < 3; ++i) {
        texs[i] = 0;
        m_texW[i] = m_texH[i] = 0;
    }
    m_texBytes = 0;
}

void XVideoWidget::EnsureTextures() {
    // Chroma sizes round up, because -((-w) >> s) divides by 2^s rounding up. Example: width 1279
    // with shift 1 gives 640.
    const int w[3] = {m_width, -((-m_width) >> m_shiftX), -((-m_width) >> m_shiftX)};
    const int h[3] = {m_height, -((-m_height) >> m_shiftY), -((-m_height) >> m_shiftY)};
    // The textures are kept while the depth and sizes match. The V plane has the U plane's size.
    if (texs[0] && m_texBytes == m_bytes && w[0] == m_texW[0] && h[0] == m_texH[0] && w[1] == m_texW[1] &&
        h[1] == m_texH[1])
        return;
    DeleteTextures();
    glGenTextures(3, texs);
    // The storage is 16-bit red for two-byte samples, otherwise 8-bit red or luminance depending
    // on the context.
    const GLint internal = m_bytes == 2 ? GL_R16 : (m_redTextures ? GL_R8 : GL_LUMINANCE);
    const GLenum format = m_redTextures ? GL_RED : GL_LUMINANCE;
    const GLenum type = m_bytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, texs[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A null pointer only allocates the storage, and Upload fills it.
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w[i], h[i], 0, format, type, nullptr);
        m_texW[i] = w[i];
        m_texH[i] = h[i];
    }
    m_texBytes = m_bytes;
    // Fresh textures are empty, so the picture must be uploaded again.
    m_dirty = true;
}

void XVideoWidget::Upload() {
    const GLenum format = m_redTextures ? GL_RED : GL_LUMINANCE;
    const GLenum type = m_bytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    // Alignment 1 matches packed rows whose byte length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        // Each plane must hold at least width x height x bytes of its texture. Example: 1280 x 720
        // x 2 for a 16-bit luma plane.
        if (datas[i].size() < static_cast<size_t>(m_texW[i]) * m_texH[i] * m_bytes)
            return;   // planes of another layout than the textures: next paint
    }
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, texs[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_texW[i], m_texH[i], format, type, datas[i].data());
    }
    // Cleared only after every plane is sent. A short plane leaves it set, and the next paint
    // tries again.
    m_dirty = false;
    ++m_uploads;
}

void XVideoWidget::SetUniforms() {
    program.setUniformValue(peak_luminance, g_brightness);
    program.setUniformValue(hdv, m_frameHdr);
    program.setUniformValue(m_uMatrix, QMatrix3x3(m_colour.matrix));
    program.setUniformValue(m_uOffset, m_colour.offset[0], m_colour.offset[1], m_colour.offset[2]);
    program.setUniformValue(m_uScale, m_colour.sampleScale);
    // The horizontal crop is the frame width over the texture width. Example: 1278 / 1280 hides
    // the padding columns on the right.
    program.setUniformValue(m_uCrop, static_cast<GLfloat>(m_frameWidth) / static_cast<GLfloat>(m_width), 1.0f);
    for (int i = 0; i < 3; ++i)
        program.setUniformValue(unis[i], i);
}

// Holds the lock for the whole paint, because the render thread writes the planes and flags.
void XVideoWidget::paintGL() {
    Sync lock(&m_mutex);
    m_updatePosted = false;
    // Clears to black while there is no picture or no plane data.
    if (!m_haveData || m_width == 0 || m_height == 0 || datas[0].empty()) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    EnsureTextures();
    if (m_dirty)
        Upload();
    program.bind();
    SetUniforms();
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, texs[i]);
    }
    program.setAttributeArray(0, GL_FLOAT, kVertices, 2);
    program.setAttributeArray(1, GL_FLOAT, kTexCoords, 2);
    program.enableAttributeArray(0);
    program.enableAttributeArray(1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.disableAttributeArray(0);
    program.disableAttributeArray(1);
    // Leaves unit 0 active for later GL calls.
    glActiveTexture(GL_TEXTURE0);
}

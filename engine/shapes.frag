// YUV to RGB with the stream's matrix, range and sample depth: Y from one
// texture, U and V from the two channels (UV_CHANNELS) of another, so that
// a pixel costs two texture reads. The program for HDR pictures is built
// with TONE_MAP defined: its PQ signal is linearised, scaled by the
// picture's brightness, tone mapped and encoded with the BT.709 transfer.
// SDR pictures get a program without any of it.
varying vec2 textureOut;
uniform sampler2D tex_y;
uniform sampler2D tex_uv;
uniform mat3 yuv2rgb;
uniform vec3 yuvOffset;
uniform float sampleScale;

#ifdef TONE_MAP
uniform float peak_luminance;

const float PQ_M1 = 0.1593017578125;
const float PQ_M2 = 78.84375;
const float PQ_C1 = 0.8359375;
const float PQ_C2 = 18.8515625;
const float PQ_C3 = 18.6875;
const float FLT_MIN_NORMAL = 1.17549435e-38;

float pqEotf(float x)
{
    float p = pow(max(x, 0.0), 1.0 / PQ_M2);
    float num = max(p - PQ_C1, 0.0);
    float den = max(PQ_C2 - PQ_C3 * p, FLT_MIN_NORMAL);
    return pow(num / den, 1.0 / PQ_M1);
}

float bt709Oetf(float x)
{
    x = max(x, 0.0);
    if (x < 0.018053968510807)
        return 4.5 * x;
    return 1.09929682680944 * pow(x, 0.45) - 0.09929682680944;
}

vec3 toneMap(vec3 rgb)
{
    vec3 lin = vec3(pqEotf(rgb.r), pqEotf(rgb.g), pqEotf(rgb.b));
    lin *= 10000.0 / peak_luminance;
    float s = max(max(lin.r, lin.g), max(lin.b, 0.000001));
    float t;
    if (s > 0.05)
        t = pow(s / 0.4, 1.0 / 1.8);
    else
        t = s * pow(0.05 / 0.4, 1.0 / 1.8) / 0.05;
    lin *= t / s;
    return vec3(bt709Oetf(lin.r), bt709Oetf(lin.g), bt709Oetf(lin.b));
}
#endif

void main(void)
{
    vec3 yuv = vec3(texture2D(tex_y, textureOut).r,
                    texture2D(tex_uv, textureOut).UV_CHANNELS) * sampleScale - yuvOffset;
    vec3 rgb = yuv2rgb * yuv;
#ifdef TONE_MAP
    rgb = toneMap(rgb);
#endif
    gl_FragColor = vec4(rgb, 1.0);
}

// Passes the corner through; the texture coordinate is scaled to the
// visible part of the picture (its width may have been rounded up).
attribute vec4 vertexIn;
attribute vec2 textureIn;
uniform vec2 texCrop;
varying vec2 textureOut;

void main(void)
{
    gl_Position = vertexIn;
    textureOut = textureIn * texCrop;
}

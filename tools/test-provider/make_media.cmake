# Makes the test clips: cmake -DFFMPEG=... -DOUT=... -P make_media.cmake
# Six seconds of test picture and tone, 320x180, H.264 + AAC, a key frame every second so
# the HLS segments are one second long. And a longer, smaller film without sound (90 s, 160x90,
# 5 frames a second, a key frame every second) for what needs a title of a minute or more.
# The same six seconds at 640x360 as HLS segments of their own, the bigger variant of the master
# playlist. And the short clip with an English subtitle track, as a Matroska file.
file(MAKE_DIRECTORY ${OUT}/hls ${OUT}/hls360)
set(quiet -hide_banner -loglevel error -nostdin -y)
execute_process(
  COMMAND ${FFMPEG} ${quiet}
    -f lavfi -i testsrc=size=320x180:rate=25:duration=6
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=6
    -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p -g 25 -keyint_min 25 -sc_threshold 0
    -c:a aac -b:a 64k -shortest -movflags +faststart ${OUT}/clip.mp4
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${FFMPEG} ${quiet} -i ${OUT}/clip.mp4 -c copy -f mpegts ${OUT}/clip.ts
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${FFMPEG} ${quiet} -i ${OUT}/clip.ts -c copy -f hls -hls_time 1 -hls_list_size 0
    -hls_segment_filename ${OUT}/hls/seg%d.ts ${OUT}/hls/index.m3u8
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${FFMPEG} ${quiet}
    -f lavfi -i testsrc=size=160x90:rate=5:duration=90
    -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p -g 5 -keyint_min 5 -sc_threshold 0
    -movflags +faststart ${OUT}/long.mp4
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${FFMPEG} ${quiet}
    -f lavfi -i testsrc=size=640x360:rate=25:duration=6
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=6
    -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p -g 25 -keyint_min 25 -sc_threshold 0
    -c:a aac -b:a 64k -shortest -f hls -hls_time 1 -hls_list_size 0
    -hls_segment_filename ${OUT}/hls360/seg%d.ts ${OUT}/hls360/index.m3u8
  COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${OUT}/subs.srt
  "1\n00:00:00,000 --> 00:00:03,000\nFirst subtitle\n\n2\n00:00:03,000 --> 00:00:06,000\nSecond subtitle\n")
execute_process(
  COMMAND ${FFMPEG} ${quiet} -i ${OUT}/clip.mp4 -i ${OUT}/subs.srt -map 0 -map 1 -c copy -c:s srt
    -metadata:s:s:0 language=eng -disposition:s:0 default ${OUT}/subs.mkv
  COMMAND_ERROR_IS_FATAL ANY)

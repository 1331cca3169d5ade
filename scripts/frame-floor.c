/* The least a program showing a picture every 15 ms through X costs, for
 * scripts/measure-pair --peer floor: a window of the game's size, and per
 * tick one sleep to it, one look at the connection without blocking, and
 * the playfield (500 x 493) put from memory shared with the X server, one
 * row of it changed as a scrolling background changes it, with the X
 * server's word that it took it read at the next look. No game and no
 * drawing: what the game costs above this is its own.
 *
 *     cc -O2 -o frame-floor frame-floor.c -lX11 -lXext
 *     frame-floor [MS]      (a picture every MS milliseconds, 15 unless given)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

enum { kWindowW = 645, kWindowH = 573, kFieldX = 8, kFieldY = 64, kFieldW = 500, kFieldH = 493 };

int main(int argc, char** argv) {
    const long periodNs = (argc > 1 ? atol(argv[1]) : 15) * 1000000L;
    Display* d = XOpenDisplay(NULL);
    if (d == NULL || periodNs <= 0) {
        fprintf(stderr, "frame-floor: no X display, or a period that is not a number of ms\n");
        return 2;
    }
    if (!XShmQueryExtension(d)) {
        fprintf(stderr, "frame-floor: the X server has no MIT-SHM\n");
        return 2;
    }
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kWindowW, kWindowH, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | ExposureMask);
    XStoreName(d, w, "frame-floor");
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, NULL);
    XShmSegmentInfo shm;
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, NULL, &shm, kFieldW, kFieldH);
    if (image == NULL || image->bits_per_pixel != 32) {
        fprintf(stderr, "frame-floor: wants 24-bit colour in 32-bit pixels\n");
        return 2;
    }
    const size_t bytes = (size_t)image->bytes_per_line * kFieldH;
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shm.shmid < 0 ? (char*)-1 : shmat(shm.shmid, NULL, 0);
    if (shm.shmaddr == (char*)-1) {
        fprintf(stderr, "frame-floor: no shared memory\n");
        return 2;
    }
    shm.readOnly = False;
    XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, NULL);
    memset(image->data, 0x40, bytes);

    struct timespec tick;
    clock_gettime(CLOCK_MONOTONIC, &tick);
    int row = 0;
    for (;;) {
        tick.tv_nsec += periodNs;
        while (tick.tv_nsec >= 1000000000L) {
            tick.tv_nsec -= 1000000000L;
            ++tick.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL) == EINTR) {
        }
        /* One read that does not block; the events are dropped. A closed
         * connection ends the program through Xlib's handler. */
        XEventsQueued(d, QueuedAfterReading);
        while (QLength(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
        }
        uint32_t* p = (uint32_t*)(image->data + (size_t)row * image->bytes_per_line);
        for (int x = 0; x < kFieldW; ++x) p[x] += 0x010101;
        row = (row + kFieldH - 1) % kFieldH;
        XShmPutImage(d, w, gc, image, 0, 0, kFieldX, kFieldY, kFieldW, kFieldH, True);
        XFlush(d);
    }
}

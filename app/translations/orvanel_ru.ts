<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Orvanel</name>
    <message>
        <source>undefined</source>
        <translation>не определена</translation>
    </message>
    <message>
        <source>out of zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fields (*.apm *.npy *.npz *.mat *.h5 *.hdf5 *.nxs *.tif *.tiff *.png);;Amplitude-phase map (*.apm);;NumPy array (*.npy *.npz);;MATLAB file (*.mat);;HDF5 file (*.h5 *.hdf5 *.nxs);;Greyscale picture (*.tif *.tiff *.png);;Real part of Re, Im tables (*.re *.Re)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current amplitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current phase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Band per X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Band per Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-View mode-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pi/120 Rad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RB phase palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re, Im zero lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UV phase palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YUV amplitude-phase palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dynamic phase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hologram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop/Step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complex field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Legend with one helical dislocation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Additional</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mathcad compatibility mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Re, Im…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Параметры</translation>
    </message>
    <message>
        <source>Mark &amp;vortices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Legend…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Re, Im tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Real part (*.Re *.re)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP image (*.bmp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Legend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;The legend below the field is one optical vortex of charge +1, drawn in the view chosen. Its phase is the angle around its centre: 0 straight below the centre, &amp;pi;/2 to the right, &amp;pi; above and 3&amp;pi;/2 to the left: the phase grows counter-clockwise on screen, which is what charge +1 means here (and in the fields that orvanel-field makes). Its amplitude grows from nothing at the centre to full at the rim.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Intensity&lt;/b&gt;: grey, from black (no light) to white (full amplitude); Re&amp;sup2;+ and Im&amp;sup2; choose the parts that count.&lt;br&gt;&lt;b&gt;Hologram&lt;/b&gt;: the fringes of the field with a tilted plane wave (Band per X, Band per Y); at a vortex of charge &amp;plusmn;1 a fringe forks into two.&lt;br&gt;&lt;b&gt;Dynamic phase&lt;/b&gt;: a red band of equal phase moves towards growing phase, so it turns counter-clockwise around a vortex of charge +1.&lt;br&gt;&lt;b&gt;RB and UV phase palettes&lt;/b&gt;: the colour tells the phase alone.&lt;br&gt;&lt;b&gt;YUV amplitude-phase palette&lt;/b&gt;: the hue tells the phase, the brightness the amplitude.&lt;br&gt;&lt;b&gt;Re, Im zero lines&lt;/b&gt;: over the grey intensity, red where Im is zero (phase 0 and &amp;pi;) and blue where Re is zero (&amp;pi;/2 and 3&amp;pi;/2); they cross at a vortex.&lt;/p&gt;&lt;p&gt;Over the field the boxes read the amplitude, in percent of full, and the phase, in sixtieths of &amp;pi;, and the red marker on the legend points at the colour of the sample.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Кадр</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Перечитать</translation>
    </message>
    <message>
        <source>&amp;Follow file</source>
        <translation>&amp;Следить за файлом</translation>
    </message>
    <message>
        <source>Scale over the &amp;whole stack</source>
        <translation>Масштаб по &amp;всему стеку</translation>
    </message>
    <message>
        <source>Finding the peak of every frame of %1…</source>
        <translation>Поиск максимума во всех кадрах %1…</translation>
    </message>
    <message>
        <source>Unwrapped phase, rad</source>
        <translation>Развёрнутая фаза, рад</translation>
    </message>
    <message>
        <source>distance along the line, samples</source>
        <translation>расстояние вдоль линии, отсчёты</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Ширина</translation>
    </message>
    <message>
        <source>Samples across the line whose complex values are averaged</source>
        <translation>Отсчёты поперёк линии, комплексные значения которых усредняются</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Save profile…</source>
        <translation>Сохранить профиль…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>%1 samples over %2</source>
        <translation>%1 отсчётов на длине %2</translation>
    </message>
    <message>
        <source>s %1  x %2  y %3  amplitude %4  intensity %5  phase %6, unwrapped %7 rad</source>
        <translation>s %1  x %2  y %3  амплитуда %4  интенсивность %5  фаза %6, развёрнутая %7 рад</translation>
    </message>
    <message>
        <source>Intensity, dB below the peak</source>
        <translation>Интенсивность, дБ ниже пика</translation>
    </message>
    <message>
        <source>(Intensity / peak)^%1</source>
        <translation>(Интенсивность / пик)^%1</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Профиль</translation>
    </message>
    <message>
        <source>&amp;Profile</source>
        <translation>&amp;Профиль</translation>
    </message>
    <message>
        <source>Drag a line on the field to measure along it (the middle button always does)</source>
        <translation>Протяните линию по полю, чтобы измерить вдоль неё (средняя кнопка делает это всегда)</translation>
    </message>
    <message>
        <source>Save p&amp;rofile…</source>
        <translation>Сохранить п&amp;рофиль…</translation>
    </message>
    <message>
        <source>Save profile</source>
        <translation>Сохранить профиль</translation>
    </message>
    <message>
        <source>Comma-separated values (*.csv)</source>
        <translation>Значения через запятую (*.csv)</translation>
    </message>
    <message>
        <source>Measured in %1 at the precision of its samples.</source>
        <translation>Измерено по файлу %1 с точностью его отсчётов.</translation>
    </message>
    <message>
        <source>Measured on the samples the window holds: amplitude in 255 steps of the peak, phase in 240 steps of a turn.</source>
        <translation>Измерено по отсчётам, которые хранит окно: амплитуда в 255 ступенях от пика, фаза в 240 ступенях на оборот.</translation>
    </message>
    <message>
        <source>One sample per display pixel, %1 x %2 input samples each.</source>
        <translation>Один отсчёт на пиксель экрана, по %1 x %2 отсчётов входа в каждом.</translation>
    </message>
    <message>
        <source>Colour bar</source>
        <translation>Цветовая шкала</translation>
    </message>
    <message>
        <source>&amp;Colour bar</source>
        <translation>&amp;Цветовая шкала</translation>
    </message>
    <message>
        <source>Intensity &amp;scale</source>
        <translation>&amp;Шкала интенсивности</translation>
    </message>
    <message>
        <source>&amp;Linear</source>
        <translation>&amp;Линейная</translation>
    </message>
    <message>
        <source>L&amp;ogarithmic (dB)</source>
        <translation>Лога&amp;рифмическая (дБ)</translation>
    </message>
    <message>
        <source>&amp;Power law (gamma)</source>
        <translation>&amp;Степенная (гамма)</translation>
    </message>
    <message>
        <source>&amp;Range in dB…</source>
        <translation>&amp;Диапазон в дБ…</translation>
    </message>
    <message>
        <source>&amp;Gamma…</source>
        <translation>&amp;Гамма…</translation>
    </message>
    <message>
        <source>Phase &amp;units</source>
        <translation>&amp;Единицы фазы</translation>
    </message>
    <message>
        <source>&amp;Radians (-pi, pi]</source>
        <translation>&amp;Радианы (-π, π]</translation>
    </message>
    <message>
        <source>&amp;Degrees (-180, 180]</source>
        <translation>&amp;Градусы (-180, 180]</translation>
    </message>
    <message>
        <source>&amp;Legacy steps (pi/120)</source>
        <translation>&amp;Прежние шаги (π/120)</translation>
    </message>
    <message>
        <source>Intensity scale</source>
        <translation>Шкала интенсивности</translation>
    </message>
    <message>
        <source>Decibels below the peak:</source>
        <translation>Децибел ниже пика:</translation>
    </message>
    <message>
        <source>Power of the intensity:</source>
        <translation>Показатель степени интенсивности:</translation>
    </message>
    <message>
        <source>degrees</source>
        <translation>градусы</translation>
    </message>
    <message>
        <source>radians</source>
        <translation>радианы</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Фаза</translation>
    </message>
    <message>
        <source>Complex</source>
        <translation>Комплекс</translation>
    </message>
    <message>
        <source>Vortices</source>
        <translation>Вихри</translation>
    </message>
    <message>
        <source>&amp;Save list…</source>
        <translation>&amp;Сохранить список…</translation>
    </message>
    <message>
        <source>Vortex se&amp;ttings…</source>
        <translation>&amp;Настройки вихрей…</translation>
    </message>
    <message>
        <source>Vortex &amp;list</source>
        <translation>Спис&amp;ок вихрей</translation>
    </message>
    <message>
        <source>Save the vortex list</source>
        <translation>Сохранить список вихрей</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>No field</source>
        <translation>Нет поля</translation>
    </message>
    <message>
        <source>Searching every sample of the field…</source>
        <translation>Поиск по всем отсчётам поля…</translation>
    </message>
    <message>
        <source>Vortices at full resolution: %1, net %2</source>
        <translation>Вихрей при полном разрешении: %1, суммарный заряд %2</translation>
    </message>
    <message>
        <source>Vortices of the display&apos;s samples: %1, net %2</source>
        <translation>Вихрей на отсчётах экрана: %1, суммарный заряд %2</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>y</source>
        <translation>y</translation>
    </message>
    <message>
        <source>Charge</source>
        <translation>Заряд</translation>
    </message>
    <message>
        <source>Vortex settings</source>
        <translation>Настройки вихрей</translation>
    </message>
    <message>
        <source>Search every sample at &amp;full resolution</source>
        <translation>Искать по всем отсчётам при &amp;полном разрешении</translation>
    </message>
    <message>
        <source>A vortex counts when the brightest corner of its cell reaches this fraction of the largest amplitude in the window around it (0: every vortex counts)</source>
        <translation>Вихрь учитывается, когда самый яркий угол его ячейки достигает этой доли наибольшей амплитуды в окне вокруг неё (0: учитываются все вихри)</translation>
    </message>
    <message>
        <source> samples</source>
        <translation> отсчётов</translation>
    </message>
    <message>
        <source>A NumPy file is searched at full precision, a few rows at a time; other files on the samples the display holds</source>
        <translation>Файл NumPy просматривается с полной точностью, по нескольку строк; остальные файлы — по отсчётам экрана</translation>
    </message>
    <message>
        <source>&amp;Minimum amplitude:</source>
        <translation>&amp;Минимальная амплитуда:</translation>
    </message>
    <message>
        <source>&amp;Window:</source>
        <translation>&amp;Окно:</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>&amp;Крупнее</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>&amp;Мельче</translation>
    </message>
    <message>
        <source>&amp;1:1</source>
        <translation>&amp;1:1</translation>
    </message>
    <message>
        <source>&amp;Fit</source>
        <translation>&amp;Вписать</translation>
    </message>
    <message>
        <source>region %1,%2 %3 x %4 of %5 x %6 on %7 x %8 pixels, zoom %9%</source>
        <translation>область %1,%2 %3 x %4 из %5 x %6 на %7 x %8 пикселях, масштаб %9%</translation>
    </message>
    <message>
        <source>outside the field</source>
        <translation>вне поля</translation>
    </message>
    <message>
        <source>column %1, row %2: amplitude %3, intensity %4, phase %5, Re %6, Im %7</source>
        <translation>столбец %1, строка %2: амплитуда %3, интенсивность %4, фаза %5, Re %6, Im %7</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>TesselHB</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Database File</source>
        <translation>数据库文件</translation>
    </message>
    <message>
        <source>Doesn&apos;t Exists!</source>
        <translation>不存在！</translation>
    </message>
    <message>
        <source>Error in BugMessage</source>
        <translation>写入调试日志时出错</translation>
    </message>
    <message>
        <source>AM</source>
        <translation>上午</translation>
    </message>
    <message>
        <source>PM</source>
        <translation>下午</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>SUN</source>
        <translation>周日</translation>
    </message>
    <message>
        <source>MON</source>
        <translation>周一</translation>
    </message>
    <message>
        <source>TWE</source>
        <translation>周二</translation>
    </message>
    <message>
        <source>WED</source>
        <translation>周三</translation>
    </message>
    <message>
        <source>THU</source>
        <translation>周四</translation>
    </message>
    <message>
        <source>FRI</source>
        <translation>周五</translation>
    </message>
    <message>
        <source>SAT</source>
        <translation>周六</translation>
    </message>
    <message>
        <source>VEXA Diabetes Management System</source>
        <translation>VEXA 糖尿病管理系统</translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Clear Data</source>
        <translation>清除数据</translation>
    </message>
    <message>
        <source>Export Excel</source>
        <translation>导出 Excel</translation>
    </message>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Start downloading</source>
        <translation>开始下载</translation>
    </message>
    <message>
        <source>Clear the data in the grid</source>
        <translation>将表格中的结果移入历史记录（结果仍保留在那里）</translation>
    </message>
    <message>
        <source>Export the data to the excel file</source>
        <translation>将数据导出到 Excel 文件</translation>
    </message>
    <message>
        <source>Exit the program</source>
        <translation>退出程序</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>开始(&amp;S)</translation>
    </message>
    <message>
        <source>C&amp;lear Data</source>
        <translation>清除数据(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Export Excel</source>
        <translation>导出 Excel(&amp;E)</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Content...</source>
        <translation>帮助内容...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>关于(&amp;A)...</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>关于...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Data List</source>
        <translation>数据列表</translation>
    </message>
    <message>
        <source>History Data List</source>
        <translation>历史数据列表</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>No Records!</source>
        <translation>没有记录！</translation>
    </message>
    <message>
        <source>Are you sure to exit the program?</source>
        <translation>确定要退出程序吗？</translation>
    </message>
    <message>
        <source>Are you sure to clear the data?</source>
        <translation>确定要将表格中的结果移入历史记录吗？</translation>
    </message>
    <message>
        <source>Please stop receiving first before you export the data!</source>
        <translation>请先停止接收，然后再导出数据！</translation>
    </message>
    <message>
        <source>Please stop receiving first before you clear the data!</source>
        <translation>请先停止接收，然后再清除数据！</translation>
    </message>
    <message>
        <source>Export to Excel File</source>
        <translation>导出到 Excel 文件</translation>
    </message>
    <message>
        <source>Excel File</source>
        <translation>Excel 文件</translation>
    </message>
    <message>
        <source>Export to Excel finished!</source>
        <translation>导出到 Excel 已完成！</translation>
    </message>
    <message>
        <source>The selected file is in use!</source>
        <translation>所选文件正在使用中！</translation>
    </message>
    <message>
        <source>Can not load pdf file. Please check if the pdf reader is installed!</source>
        <translation>无法打开 PDF 文件。请检查是否已安装 PDF 阅读器！</translation>
    </message>
    <message>
        <source>The meter&apos;s port number in APP.INI must lie between 1 and 255:</source>
        <translation>APP.INI 中的仪器端口号必须在 1 到 255 之间：</translation>
    </message>
    <message>
        <source>Cannot open the meter&apos;s port</source>
        <translation>无法打开仪器端口</translation>
    </message>
    <message>
        <source>The device does not exist. Please check that the meter is connected.</source>
        <translation>设备不存在。请检查仪器是否已连接。</translation>
    </message>
    <message>
        <source>Permission denied. The user must be a member of the dialout group.</source>
        <translation>权限不足。用户必须属于 dialout 组。</translation>
    </message>
    <message>
        <source>The port is in use by another program.</source>
        <translation>该端口正被其他程序占用。</translation>
    </message>
    <message>
        <source>The port cannot be opened.</source>
        <translation>无法打开该端口。</translation>
    </message>
    <message>
        <source>The results could not be saved in the database:</source>
        <translation>无法将结果保存到数据库：</translation>
    </message>
    <message>
        <source>The download was stopped. Results not saved yet:</source>
        <translation>下载已停止。尚未保存的结果：</translation>
    </message>
    <message>
        <source>They are kept in the raw log</source>
        <translation>它们保存在原始日志</translation>
    </message>
    <message>
        <source>Show the results that Start and Clear Data put aside</source>
        <translation>显示开始和清除数据时保存的历史结果</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>无法打开文件</translation>
    </message>
    <message>
        <source>The braille display driver brltty is installed; it takes some USB-to-UART bridges for itself. Unless a braille display is used, remove it:</source>
        <translation>已安装盲文显示器驱动 brltty，它会占用某些 USB 转 UART 桥接器。如未使用盲文显示器，请将其卸载：</translation>
    </message>
    <message>
        <source>Permission denied. The user is not a member of the group</source>
        <translation>权限被拒绝。用户不是以下用户组的成员：</translation>
    </message>
    <message>
        <source>Add the user to it, then log out and in again:</source>
        <translation>请将用户加入该组，然后注销并重新登录：</translation>
    </message>
    <message>
        <source>The port is in use by brltty.</source>
        <translation>端口被 brltty 占用。</translation>
    </message>
    <message>
        <source>The port is in use by another program:</source>
        <translation>端口被其他程序占用：</translation>
    </message>
    <message>
        <source>The modem manager tries every new serial port. Install the udev rule of TesselHB so that it leaves the meter alone, or remove the package modemmanager.</source>
        <translation>调制解调器管理器会探测每个新的串口。请安装 TesselHB 的 udev 规则使其不再访问仪器，或卸载 modemmanager 软件包。</translation>
    </message>
    <message>
        <source>Close that program, then press Start again.</source>
        <translation>请关闭该程序，然后再次点击开始。</translation>
    </message>
    <message>
        <source>The export stopped at the result in row</source>
        <translation>导出在以下行的结果处中止：</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>未保存任何内容。</translation>
    </message>
    <message>
        <source>TesselHB downloads, keeps and exports the lipid-panel results of the meter. It does not replace a clinician&apos;s judgement: a result that matters for treatment is to be confirmed by a clinician.</source>
        <translation>TesselHB 用于下载、保存和导出仪器的血脂检测结果。它不能替代临床医生的判断：对治疗有影响的结果须由临床医生确认。</translation>
    </message>
    <message>
        <source>Records of this transfer that could not be read and were not stored:</source>
        <translation>本次传输中无法读取、未能保存的记录：</translation>
    </message>
    <message>
        <source>The export template is missing or damaged.</source>
        <translation>导出模板缺失或已损坏。</translation>
    </message>
    <message>
        <source>Permission denied. Only the owner of the device may open it:</source>
        <translation>权限被拒绝。只有该设备的所有者可以打开它：</translation>
    </message>
    <message>
        <source>CSV File</source>
        <translation>CSV 文件</translation>
    </message>
    <message>
        <source>Export to CSV File</source>
        <translation>导出到 CSV 文件</translation>
    </message>
    <message>
        <source>Export to CSV finished!</source>
        <translation>导出到 CSV 已完成！</translation>
    </message>
    <message>
        <source>FHIR File</source>
        <translation>FHIR 文件</translation>
    </message>
    <message>
        <source>Export to FHIR File</source>
        <translation>导出到 FHIR 文件</translation>
    </message>
    <message>
        <source>Export to FHIR finished!</source>
        <translation>导出到 FHIR 已完成！</translation>
    </message>
    <message>
        <source>Export as &amp;CSV...</source>
        <translation>导出为 CSV(&amp;C)...</translation>
    </message>
    <message>
        <source>Export as &amp;FHIR...</source>
        <translation>导出为 FHIR(&amp;F)...</translation>
    </message>
    <message>
        <source>Save &amp;Trends...</source>
        <translation>保存趋势图(&amp;T)...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Trends</source>
        <translation>趋势(&amp;T)</translation>
    </message>
    <message>
        <source>Trends</source>
        <translation>趋势</translation>
    </message>
    <message>
        <source>Show a meter&apos;s results over time</source>
        <translation>显示一台仪器随时间变化的结果</translation>
    </message>
    <message>
        <source>PNG or PDF picture</source>
        <translation>PNG 或 PDF 图片</translation>
    </message>
    <message>
        <source>Save Trends</source>
        <translation>保存趋势图</translation>
    </message>
    <message>
        <source>Meter:</source>
        <translation>仪器：</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>单位：</translation>
    </message>
    <message>
        <source>Bands for orientation only, after NCEP ATP III for adults; they are not a diagnosis.</source>
        <translation>色带仅供参考，依据成人 NCEP ATP III 标准，不作为诊断。</translation>
    </message>
    <message>
        <source>Only the newest 50,000 results are drawn.</source>
        <translation>仅绘制最新的 50,000 条结果。</translation>
    </message>
    <message>
        <source>above the meter&apos;s range</source>
        <translation>高于仪器测量范围</translation>
    </message>
    <message>
        <source>below the meter&apos;s range</source>
        <translation>低于仪器测量范围</translation>
    </message>
    <message>
        <source>desirable</source>
        <translation>理想</translation>
    </message>
    <message>
        <source>borderline high</source>
        <translation>临界偏高</translation>
    </message>
    <message>
        <source>high</source>
        <translation>偏高</translation>
    </message>
    <message>
        <source>low</source>
        <translation>偏低</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>very high</source>
        <translation>很高</translation>
    </message>
    <message>
        <source>optimal</source>
        <translation>最佳</translation>
    </message>
    <message>
        <source>near optimal</source>
        <translation>接近最佳</translation>
    </message>
    <message>
        <source>Kept in the raw log</source>
        <translation>保存在原始日志中</translation>
    </message>
    <message>
        <source>Not in the raw log, which could not be written either:</source>
        <translation>未保存在原始日志中（原始日志同样无法写入）：</translation>
    </message>
    <message>
        <source>They are saved at the next Start.</source>
        <translation>它们将在下次开始时保存。</translation>
    </message>
    <message>
        <source>The meter did not finish its last record, which was not stored. Its bytes are in the debug log</source>
        <translation>仪器未发送完最后一条记录，该记录未保存。其字节已写入调试日志</translation>
    </message>
    <message>
        <source>The set-up tool creates it:</source>
        <translation>可由设置工具创建：</translation>
    </message>
    <message>
        <source>Stop downloading</source>
        <translation>停止下载</translation>
    </message>
    <message>
        <source>Newest measurement first</source>
        <translation>最新测量在前</translation>
    </message>
    <message>
        <source>&amp;Go to date:</source>
        <translation>转到日期(&amp;G):</translation>
    </message>
    <message>
        <source>Go</source>
        <translation>转到</translation>
    </message>
    <message>
        <source>Receiving</source>
        <translation>正在接收</translation>
    </message>
    <message>
        <source>Only your user account can open this file, as it holds patients&apos; results. Saved in a shared folder, it stays closed to others until you give them access.</source>
        <translation>只有您的用户帐户可以打开此文件，因为其中含有患者的结果。保存在共享文件夹中时，在您授予访问权限之前，其他人无法打开它。</translation>
    </message>
    <message>
        <source>Saved:</source>
        <translation>保存时间:</translation>
    </message>
    <message>
        <source>Clinic store: connecting</source>
        <translation>诊所数据库：正在连接</translation>
    </message>
    <message>
        <source>Clinic store: connected</source>
        <translation>诊所数据库：已连接</translation>
    </message>
    <message>
        <source>Clinic store: sending %1 results</source>
        <translation>诊所数据库：正在发送 %1 条结果</translation>
    </message>
    <message>
        <source>Clinic store: unreachable since %1, %2 results waiting</source>
        <translation>诊所数据库：自 %1 起无法连接，%2 条结果待发送</translation>
    </message>
    <message>
        <source>Clinic store: refused</source>
        <translation>诊所数据库：连接被拒绝</translation>
    </message>
    <message>
        <source>Workstation</source>
        <translation>工作站</translation>
    </message>
    <message>
        <source>Clinic History Data List</source>
        <translation>诊所历史数据列表</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>显示(&amp;S):</translation>
    </message>
    <message>
        <source>This workstation</source>
        <translation>本工作站</translation>
    </message>
    <message>
        <source>The clinic (every workstation)</source>
        <translation>诊所（所有工作站）</translation>
    </message>
    <message>
        <source>The clinic&apos;s rows cannot be read now.</source>
        <translation>暂时无法读取诊所的结果。</translation>
    </message>
    <message>
        <source>A patient needs an identifier.</source>
        <translation>患者需要一个标识号。</translation>
    </message>
    <message>
        <source>A patient needs a last name.</source>
        <translation>患者需要姓氏。</translation>
    </message>
    <message>
        <source>The identifier is longer than 64 characters.</source>
        <translation>标识号超过 64 个字符。</translation>
    </message>
    <message>
        <source>The identifier&apos;s system is longer than 255 characters.</source>
        <translation>标识号的系统超过 255 个字符。</translation>
    </message>
    <message>
        <source>The first name is longer than 30 characters.</source>
        <translation>名字超过 30 个字符。</translation>
    </message>
    <message>
        <source>The middle name is longer than 30 characters.</source>
        <translation>中间名超过 30 个字符。</translation>
    </message>
    <message>
        <source>The last name is longer than 30 characters.</source>
        <translation>姓氏超过 30 个字符。</translation>
    </message>
    <message>
        <source>The whole name is longer than 50 characters.</source>
        <translation>全名超过 50 个字符。</translation>
    </message>
    <message>
        <source>The phone number is longer than 30 characters.</source>
        <translation>电话号码超过 30 个字符。</translation>
    </message>
    <message>
        <source>The e-mail address is longer than 30 characters.</source>
        <translation>电子邮件地址超过 30 个字符。</translation>
    </message>
    <message>
        <source>A patient&apos;s texts hold no control characters, such as tabs or line breaks.</source>
        <translation>患者信息中不能含有制表符或换行符等控制字符。</translation>
    </message>
    <message>
        <source>The birth date is no date of the form YYYY-MM-DD from 1900 on.</source>
        <translation>出生日期不是 1900 年以后 YYYY-MM-DD 格式的日期。</translation>
    </message>
    <message>
        <source>The birth date lies in the future.</source>
        <translation>出生日期在未来。</translation>
    </message>
    <message>
        <source>The gender is female, male, other or unknown.</source>
        <translation>性别为 female（女）、male（男）、other（其他）或 unknown（未知）。</translation>
    </message>
    <message>
        <source>The identifier %1 belongs to another patient already.</source>
        <translation>标识号 %1 已属于另一位患者。</translation>
    </message>
    <message>
        <source>No patient has the number %1.</source>
        <translation>没有编号为 %1 的患者。</translation>
    </message>
    <message>
        <source>No result has the number %1.</source>
        <translation>没有编号为 %1 的结果。</translation>
    </message>
    <message>
        <source>Patient</source>
        <translation>患者</translation>
    </message>
    <message>
        <source>Patient identifier</source>
        <translation>患者标识号</translation>
    </message>
    <message>
        <source>P&amp;atients</source>
        <translation>患者(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Patients...</source>
        <translation>患者(&amp;P)...</translation>
    </message>
    <message>
        <source>&amp;Assign to Patient...</source>
        <translation>分配给患者(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Remove the Patient from the Result</source>
        <translation>从结果中移除患者(&amp;R)</translation>
    </message>
    <message>
        <source>Patients</source>
        <translation>患者</translation>
    </message>
    <message>
        <source>Keep the patients, and whose results they are</source>
        <translation>管理患者及其所属的结果</translation>
    </message>
    <message>
        <source>Take the patient %1 from this result?</source>
        <translation>要从此结果中移除患者 %1 吗？</translation>
    </message>
    <message>
        <source>The last results of meter %1 were given to %2. Give the %3 new results of this meter to %2 too?</source>
        <translation>仪器 %1 上次的结果已分配给 %2。是否也将该仪器的 %3 条新结果分配给 %2？</translation>
    </message>
    <message>
        <source>&amp;Identifier:</source>
        <translation>标识号(&amp;I):</translation>
    </message>
    <message>
        <source>&amp;First name:</source>
        <translation>名(&amp;F):</translation>
    </message>
    <message>
        <source>&amp;Middle name:</source>
        <translation>中间名(&amp;M):</translation>
    </message>
    <message>
        <source>&amp;Last name:</source>
        <translation>姓(&amp;L):</translation>
    </message>
    <message>
        <source>&amp;Birth date:</source>
        <translation>出生日期(&amp;B):</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>&amp;Gender:</source>
        <translation>性别(&amp;G):</translation>
    </message>
    <message>
        <source>&amp;Phone:</source>
        <translation>电话(&amp;P):</translation>
    </message>
    <message>
        <source>&amp;E-mail:</source>
        <translation>电子邮件(&amp;E):</translation>
    </message>
    <message>
        <source>Assign to Patient</source>
        <translation>分配给患者</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>查找(&amp;F):</translation>
    </message>
    <message>
        <source>Name, identifier or birth date</source>
        <translation>姓名、标识号或出生日期</translation>
    </message>
    <message>
        <source>Find patient</source>
        <translation>查找患者</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>添加(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation>编辑(&amp;E)...</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>The selected result only</source>
        <translation>仅所选结果</translation>
    </message>
    <message>
        <source>A&amp;ssign</source>
        <translation>分配(&amp;S)</translation>
    </message>
    <message>
        <source>The file holds patient data: only your user account will be able to open it.</source>
        <translation>此文件含有患者数据：只有您的用户帐户能够打开它。</translation>
    </message>
    <message>
        <source>&amp;Patient:</source>
        <translation>患者(&amp;P):</translation>
    </message>
    <message>
        <source>Every patient</source>
        <translation>所有患者</translation>
    </message>
    <message>
        <source>%1; %2 results refused by the store, kept here</source>
        <translation>%1；%2 条结果被诊所数据库拒绝，保存在本机</translation>
    </message>
    <message>
        <source>The audit of results&apos; patients was changed other than by this program, and is kept as found. The first entry that is not as it was written, or follows one removed:</source>
        <translation>结果所属患者的审计记录曾被本程序以外的方式更改，现按原样保留。第一条与写入时不符或紧随被删除条目之后的记录：</translation>
    </message>
    <message>
        <source>Entries were removed from the end of the audit of results&apos; patients other than by this program; the rest is kept as found. The last entry left:</source>
        <translation>结果所属患者的审计记录末尾的条目曾被本程序以外的方式删除；其余按原样保留。剩下的最后一条记录：</translation>
    </message>
    <message>
        <source>%1 was changed here and, meanwhile, at another workstation.

Here: %2
In the clinic store: %3

Yes keeps this workstation&apos;s version and sends it to the clinic store. No takes the clinic store&apos;s version here. Cancel asks again later.</source>
        <translation>%1 在本机被更改，同时也在另一工作站被更改。

本机：%2
诊所数据库：%3

“是”保留本工作站的版本并将其发送到诊所数据库。“否”在本机采用诊所数据库的版本。“取消”稍后再询问。</translation>
    </message>
    <message>
        <source>A transfer from the meter is running. The results received so far are stored; the rest stays on the meter: send it again after the next start.</source>
        <translation>仪器正在传输数据。已接收的结果已保存；其余结果仍在仪器上：请在下次开始后重新发送。</translation>
    </message>
    <message>
        <source>Patient: %1, born %2</source>
        <translation>患者：%1，出生日期 %2</translation>
    </message>
    <message>
        <source>Choose from a calendar</source>
        <translation>从日历中选择</translation>
    </message>
    <message>
        <source>Not a date: type it as %1.</source>
        <translation>不是有效日期：请按 %1 的格式输入。</translation>
    </message>
    <message>
        <source>Type a date from %1 to %2.</source>
        <translation>请输入 %1 至 %2 之间的日期。</translation>
    </message>
    <message>
        <source>No results have been put aside yet.</source>
        <translation>历史记录中尚无结果。</translation>
    </message>
    <message>
        <source>Nothing was measured on or before %1; the oldest result is shown.</source>
        <translation>%1 当天及之前没有测量结果；显示的是最早的结果。</translation>
    </message>
    <message>
        <source>1 result given to %1.</source>
        <translation>已将 1 个结果分配给 %1。</translation>
    </message>
    <message>
        <source>%1 results given to %2.</source>
        <translation>已将 %1 个结果分配给 %2。</translation>
    </message>
    <message>
        <source>Not given</source>
        <translation>未填写</translation>
    </message>
    <message>
        <source>No patient found.</source>
        <translation>未找到患者。</translation>
    </message>
    <message>
        <source>Every result of meter %1 without a patient: %2</source>
        <translation>仪器 %1 中所有未分配患者的结果：%2 个</translation>
    </message>
    <message>
        <source>Patient: %1</source>
        <translation>患者：%1</translation>
    </message>
    <message>
        <source>The transfer was cut: the connection to the meter was lost (%1). The records received before, %2, are stored; the rest is still on the meter. Connect the meter again and send its records again.</source>
        <translation>传输已中断：与仪器的连接已断开（%1）。此前收到的 %2 条记录已保存；其余记录仍在仪器上。请重新连接仪器并再次发送记录。</translation>
    </message>
    <message>
        <source>The transfer was incomplete: the rest is still on the meter.</source>
        <translation>传输不完整：其余记录仍在仪器上。</translation>
    </message>
    <message>
        <source>Clinic store: %1 waiting since %2</source>
        <translation>诊所数据库：%1 条待发送，自 %2 起</translation>
    </message>
    <message>
        <source>%1; %2 refused</source>
        <translation>%1；%2 条被拒绝</translation>
    </message>
    <message>
        <source>An open circle is a result beyond the meter&apos;s range, drawn at the range&apos;s end.</source>
        <translation>空心圆表示超出仪器测量范围的结果，绘制在范围的端点处。</translation>
    </message>
    <message>
        <source>The port is the setting [COMM] Port in %1. The ports found now: %2.</source>
        <translation>端口由 %1 中的设置 [COMM] Port 指定。当前找到的端口：%2。</translation>
    </message>
    <message>
        <source>Their dates do not exist: %1.</source>
        <translation>其日期不存在：%1。</translation>
    </message>
    <message>
        <source>Their bytes are kept in the raw log %1, the reason in the debug log %2.</source>
        <translation>其字节保存在原始日志 %1 中，原因记录在调试日志 %2 中。</translation>
    </message>
    <message>
        <source>Waiting for a patient</source>
        <translation>等待指定患者</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>等待发送</translation>
    </message>
    <message>
        <source>Delivered %1</source>
        <translation>已送达 %1</translation>
    </message>
    <message>
        <source>Sent to the EHR</source>
        <translation>发送至电子病历</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>被拒绝</translation>
    </message>
    <message>
        <source>Set aside</source>
        <translation>已搁置</translation>
    </message>
    <message>
        <source>Refused by the EHR</source>
        <translation>被电子病历拒绝</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>The EHR&apos;s words</source>
        <translation>电子病历的说明</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Set aside for good</source>
        <translation>永久搁置</translation>
    </message>
    <message>
        <source>The message %1 is sent again; the EHR&apos;s answer shows here.</source>
        <translation>消息 %1 已重新发送；电子病历的答复将显示在此处。</translation>
    </message>
    <message>
        <source>The message %1 is set aside for good; the audit keeps who did it.</source>
        <translation>消息 %1 已永久搁置；审计记录了操作者。</translation>
    </message>
    <message>
        <source>The EHR has refused nothing.</source>
        <translation>电子病历没有拒绝任何消息。</translation>
    </message>
    <message>
        <source>Refused by the &amp;EHR...</source>
        <translation>被电子病历拒绝(&amp;E)...</translation>
    </message>
    <message>
        <source>The patient comes from the EHR: change the patient there, then read it again from the EHR.</source>
        <translation>该患者来自电子病历：请在电子病历中修改，然后从电子病历重新读取。</translation>
    </message>
    <message>
        <source>From the EHR, read %1: change the patient there.</source>
        <translation>来自电子病历，读取于 %1：请在电子病历中修改该患者。</translation>
    </message>
    <message>
        <source>&amp;Update from the EHR</source>
        <translation>从电子病历更新(&amp;U)</translation>
    </message>
    <message>
        <source>In the EHR:</source>
        <translation>电子病历中：</translation>
    </message>
    <message>
        <source>Assigned by</source>
        <translation>分配机构</translation>
    </message>
    <message>
        <source>&amp;Take from the EHR</source>
        <translation>从电子病历获取(&amp;T)</translation>
    </message>
    <message>
        <source>Searching the EHR...</source>
        <translation>正在搜索电子病历...</translation>
    </message>
    <message>
        <source>The EHR has no such patient.</source>
        <translation>电子病历中没有该患者。</translation>
    </message>
    <message>
        <source>The EHR cannot be reached.</source>
        <translation>无法连接电子病历。</translation>
    </message>
    <message>
        <source>The EHR refused the search.</source>
        <translation>电子病历拒绝了搜索。</translation>
    </message>
    <message>
        <source>The EHR&apos;s patient has no identifier of the clinic&apos;s system.</source>
        <translation>电子病历中的患者没有本诊所标识系统的标识号。</translation>
    </message>
    <message>
        <source>Taken from the EHR.</source>
        <translation>已从电子病历获取。</translation>
    </message>
</context>
</TS>

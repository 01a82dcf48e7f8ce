# Writes the workbooks of programs that save formulas without computing them: openpyxl (.xlsx)
# and xlwt (.xls). The points of the second member are a formula.
import openpyxl
import xlwt

HEADER = ['会员卡号', '持卡人', '联系电话', '地址', '积分']

book = openpyxl.Workbook()
sheet = book.active
sheet.title = 'Sheet1'
sheet.append(HEADER)
sheet.append(['P001', '张三', '13800000001', '东街', 5])
sheet.append(['P002', '李四', '13800000002', '西街', '=10+2.5'])
book.save('openpyxl.xlsx')

book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Sheet1')
for column, text in enumerate(HEADER):
    sheet.write(0, column, text)
for column, value in enumerate(['W001', '张三', '13800000001', '东街', 5]):
    sheet.write(1, column, value)
for column, value in enumerate(['W002', '李四', '13800000002', '西街', xlwt.Formula('10+2.5')]):
    sheet.write(2, column, value)
book.save('xlwt.xls')
